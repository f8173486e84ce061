// Projgen's icon (the program's icon resource), drawn once.
#pragma once

#include <QIcon>

namespace kv::projgen {

QIcon ProjgenIcon();

}  // namespace kv::projgen
