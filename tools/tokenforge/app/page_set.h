// The six pages of the main window, in page-bar order: initialisation, file download,
// run, PIN, RSA key pair and hardware information. Each is a widget child of `frame`.
#pragma once

#include <QWidget>
#include <array>

namespace kv::tokenforge {

inline constexpr int kPageCount = 6;

std::array<QWidget*, kPageCount> CreateTokenforgePages(QWidget* frame);

}  // namespace kv::tokenforge
