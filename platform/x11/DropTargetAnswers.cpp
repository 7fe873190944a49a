/*
 * Watches Qt's incoming xcb events for the client message in which a drop target says it accepts,
 * and reports that once. The constructor installs the filter only if it obtained the atom to
 * compare with. The filter merely looks: it returns false, so Qt still handles the event.
 */
#include "platform/x11/DropTargetAnswers.h"

#include <QGuiApplication>
#include <cstdlib>

#include <xcb/xcb.h>

namespace cratel::x11 {

DropTargetAnswers::DropTargetAnswers(std::function<void()> accepted) : accepted_(std::move(accepted)) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
        xcb_connection_t* c = x11->connection();
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 10, "XdndStatus"), nullptr);
        if (reply) status_ = reply->atom;
        free(reply);
    }
    if (status_ != XCB_NONE) qGuiApp->installNativeEventFilter(this);
}

DropTargetAnswers::~DropTargetAnswers() { qGuiApp->removeNativeEventFilter(this); }

bool DropTargetAnswers::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || !accepted_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client: a client message, type 33, then arrives as
    // 161, and the mask brings it back to 33.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type == status_ && client->format == 32 && (client->data.data32[1] & 1)) {
        // Emptied before the call, so an event handled while the callback runs cannot start it
        // again.
        const auto accepted = std::move(accepted_);
        accepted_ = nullptr;
        accepted();
    }
    return false;
}

}  // namespace cratel::x11
