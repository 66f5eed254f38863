/*
 * Keeps one hook, empty until set, and runs it on request; without one nothing happens.
 */
#include "engine/events.h"

namespace cf {
namespace {

std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}

}  // namespace

void setPendingEventsHook(std::function<void()> h) {
    hook() = std::move(h);
}

void runPendingEvents() {
    if (hook()) hook()();
}

}  // namespace cf
