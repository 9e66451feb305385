// The three recorders, as a program line switches them and as the command line records with
// them.
#pragma once

enum class RecorderKind { Yt, Xy, Bit };
