#pragma once
// Window and screen measures. Logical pixels are physical pixels divided by
// the monitor's scale factor.

namespace zarvo::platform {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const LogicalRect&) const = default;
};

// Desktop coordinates in whole physical pixels.
struct PhysicalPosition {
  int x = 0;
  int y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PhysicalRect&) const = default;
};

// The mouse pointer in physical desktop pixels.
struct PointerPosition {
  double x = 0;
  double y = 0;
  bool operator==(const PointerPosition&) const = default;
};

struct MonitorInfo {
  PhysicalRect bounds;     // the whole monitor
  PhysicalRect work_area;  // without panels and docks
  double scale_factor = 1.0;
  bool operator==(const MonitorInfo&) const = default;
};

}  // namespace zarvo::platform
