// libmosquitto, opened the first time the class network needs it rather than when the
// program starts: linked in, it and the TLS libraries it brings (libssl, libcrypto) would
// cost every start time and memory, though most windows never join a class network.
#pragma once

#include <QString>
#include <mosquitto.h>

struct MosquittoLibrary {
    decltype(&::mosquitto_new) new_;
    decltype(&::mosquitto_destroy) destroy;
    decltype(&::mosquitto_connect_callback_set) connect_callback_set;
    decltype(&::mosquitto_disconnect_callback_set) disconnect_callback_set;
    decltype(&::mosquitto_message_callback_set) message_callback_set;
    decltype(&::mosquitto_will_set) will_set;
    decltype(&::mosquitto_will_clear) will_clear;
    decltype(&::mosquitto_username_pw_set) username_pw_set;
    decltype(&::mosquitto_int_option) int_option;
    decltype(&::mosquitto_tls_set) tls_set;
    decltype(&::mosquitto_strerror) strerror;
    decltype(&::mosquitto_connect_async) connect_async;
    decltype(&::mosquitto_disconnect) disconnect;
    decltype(&::mosquitto_socket) socket;
    decltype(&::mosquitto_want_write) want_write;
    decltype(&::mosquitto_loop_read) loop_read;
    decltype(&::mosquitto_loop_write) loop_write;
    decltype(&::mosquitto_loop_misc) loop_misc;
    decltype(&::mosquitto_publish) publish;
    decltype(&::mosquitto_subscribe) subscribe;
};

// The library, opened and initialised on the first call; nullptr when it cannot be opened
// or lacks a function, with a German reason in `error`. Later calls give the same answer.
const MosquittoLibrary* Mosquitto(QString* error = nullptr);
