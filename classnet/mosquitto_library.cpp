/*
 * Loads libmosquitto at run time through QLibrary and fills a table of function pointers, one for
 * each library function the MQTT client calls. open() loads the library, resolves every symbol and
 * then calls mosquitto_lib_init. Mosquitto() keeps open()'s result in a function-local static, so
 * loading, resolving and initialising happen on the first call only, and every later call gets the
 * same table or the same error. The table is handed out only when every symbol resolved.
 */
#include "mosquitto_library.h"

#include <QLibrary>
#include <type_traits>

namespace {
// Holds a zero-initialised table; ok becomes true only after every symbol resolved and init ran.
struct Loaded {
    MosquittoLibrary functions{};
    bool ok = false;
    QString error;
};

Loaded open() {
    Loaded result;
    // The version of the ABI the headers describe; the library stays loaded for good.
    static QLibrary library(QStringLiteral("mosquitto"), 1);
    if (!library.load()) {
        result.error =
            QStringLiteral("libmosquitto nicht gefunden (%1)").arg(library.errorString());
        return result;
    }
    bool complete = true;
    // Casts the untyped address from QLibrary::resolve to the exact pointer type of the field
    // passed in. Each missing symbol overwrites error, so the message names the last one missing.
    auto resolve = [&](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function) {
            complete = false;
            result.error = QStringLiteral("libmosquitto ohne %1").arg(QLatin1String(name));
        }
    };
    MosquittoLibrary& f = result.functions;
    resolve(f.new_, "mosquitto_new");
    resolve(f.destroy, "mosquitto_destroy");
    resolve(f.connect_callback_set, "mosquitto_connect_callback_set");
    resolve(f.disconnect_callback_set, "mosquitto_disconnect_callback_set");
    resolve(f.message_callback_set, "mosquitto_message_callback_set");
    resolve(f.will_set, "mosquitto_will_set");
    resolve(f.will_clear, "mosquitto_will_clear");
    resolve(f.username_pw_set, "mosquitto_username_pw_set");
    resolve(f.int_option, "mosquitto_int_option");
    resolve(f.tls_set, "mosquitto_tls_set");
    resolve(f.strerror, "mosquitto_strerror");
    resolve(f.connect_async, "mosquitto_connect_async");
    resolve(f.disconnect, "mosquitto_disconnect");
    resolve(f.socket, "mosquitto_socket");
    resolve(f.want_write, "mosquitto_want_write");
    resolve(f.loop_read, "mosquitto_loop_read");
    resolve(f.loop_write, "mosquitto_loop_write");
    resolve(f.loop_misc, "mosquitto_loop_misc");
    resolve(f.publish, "mosquitto_publish");
    resolve(f.subscribe, "mosquitto_subscribe");
    // init is resolved like the others but kept out of the table; it runs only once all symbols
    // are present, so a library missing a function is never initialised.
    decltype(&::mosquitto_lib_init) init = nullptr;
    resolve(init, "mosquitto_lib_init");
    if (!complete) return result;
    init();
    result.ok = true;
    return result;
}
} // namespace

const MosquittoLibrary* Mosquitto(QString* error) {
    // C++ initialises a function-local static once, even with concurrent first callers.
    static const Loaded loaded = open();
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}
