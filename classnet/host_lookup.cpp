#include "host_lookup.h"

#include <QByteArray>
#include <netdb.h>
#include <sys/socket.h>
#include <vector>

struct HostLookup::Request {
    QByteArray host;
    addrinfo hints{};
    gaicb block{};
    bool started = false;
};

namespace {
constexpr int kPollMs = 10;

// Requests given up while glibc's thread still works on them: their memory is read until
// that thread is done, so they are freed only then (see sweep()).
std::vector<HostLookup::Request*>& abandoned() {
    static std::vector<HostLookup::Request*> requests;
    return requests;
}

void release(HostLookup::Request* request) {
    if (request->block.ar_result) freeaddrinfo(request->block.ar_result);
    delete request;
}

void sweep() {
    auto& requests = abandoned();
    std::erase_if(requests, [](HostLookup::Request* r) {
        if (gai_error(&r->block) == EAI_INPROGRESS) return false;
        release(r);
        return true;
    });
}

QString numericAddress(const addrinfo* results) {
    const addrinfo* chosen = results;
    for (const addrinfo* a = results; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            chosen = a;
            break;
        }
    if (!chosen) return {};
    char text[NI_MAXHOST];
    if (getnameinfo(chosen->ai_addr, chosen->ai_addrlen, text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(text);
}
} // namespace

HostLookup::HostLookup(QObject* parent) : QObject(parent) {
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &HostLookup::poll);
}

HostLookup::~HostLookup() {
    abort();
}

void HostLookup::start(const QString& host) {
    abort();
    sweep();
    auto* request = new Request;
    request->host = host.toUtf8();
    request->hints.ai_socktype = SOCK_STREAM;
    request->block.ar_name = request->host.constData();
    request->block.ar_request = &request->hints;
    gaicb* list[] = {&request->block};
    // A name with a NUL in it would be looked up cut short; it is no host name.
    request->started =
        !request->host.contains('\0') && getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) == 0;
    m_request = request;
    // Even a lookup that could not start answers from the event loop, as every other does.
    m_poll.start(request->started ? kPollMs : 0);
}

void HostLookup::abort() {
    m_poll.stop();
    Request* request = std::exchange(m_request, nullptr);
    if (!request) return;
    if (request->started && gai_cancel(&request->block) == EAI_NOTCANCELED)
        abandoned().push_back(request);
    else
        release(request);
}

void HostLookup::poll() {
    if (!m_request) return;
    if (m_request->started && gai_error(&m_request->block) == EAI_INPROGRESS) return;
    m_poll.stop();
    Request* request = std::exchange(m_request, nullptr);
    const bool found = request->started && gai_error(&request->block) == 0;
    const QString address = found ? numericAddress(request->block.ar_result) : QString();
    release(request);
    emit finished(address);
}
