#pragma once

namespace mp {

/// Registers the game shell's classes (menu, progress, music, settings) with the type registry.
void registerShellTypes();

}  // namespace mp
