/*
 * Turns repeated awake requests into at most one GTK inhibit held at a time.
 */
#include "app/desktop/idle_inhibit.h"

namespace tessel {

IdleInhibit::IdleInhibit(GtkApplication* application, GtkWindow* window)
    : application_(application), window_(window) {}

void IdleInhibit::keepAwake(bool awake, const std::string& reason) {
    if (!awake) {
        release();
        return;
    }
    if (held_) return;
    // Set even if the cookie comes back 0, so an inhibit that is not on offer is not asked for
    // again until release().
    held_ = true;
    cookie_ = gtk_application_inhibit(application_, window_, GTK_APPLICATION_INHIBIT_IDLE,
                                      reason.empty() ? nullptr : reason.c_str());
}

void IdleInhibit::release() {
    if (!held_) return;
    held_ = false;
    if (cookie_) gtk_application_uninhibit(application_, cookie_);
    cookie_ = 0;
}

}  // namespace tessel
