// The same preload name for the build machine's own programs (python3, bash, sigrok-cli)
// that the emulated tests start: an empty library, so the loader finds something to preload
// and prints no warning into the output the tests read.
