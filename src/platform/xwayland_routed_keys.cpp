/*
 * Picks one of two key senders by whether the X display names a window in front, and passes the
 * call on unchanged.
 */
#include "platform/xwayland_routed_keys.hpp"

namespace zarvo::platform {

XWaylandRoutedKeys::XWaylandRoutedKeys(std::shared_ptr<KeyInputSender> compositor,
                                       std::shared_ptr<KeyInputSender> x_server,
                                       std::shared_ptr<ForegroundWindow> x_windows)
    : compositor_(std::move(compositor)), x_server_(std::move(x_server)), x_windows_(std::move(x_windows)) {}

// Asked anew on every call and not kept, so a batch goes whole to one sender even when the focus
// moves meanwhile.
KeyInputSender& XWaylandRoutedKeys::way() { return x_windows_->foreground() ? *x_server_ : *compositor_; }

std::size_t XWaylandRoutedKeys::send(std::span<const KeyInput> inputs) { return way().send(inputs); }

std::size_t XWaylandRoutedKeys::typable(std::span<const KeyInput> inputs) { return way().typable(inputs); }

}  // namespace zarvo::platform
