// Registers the character and AI component classes.
#pragma once

namespace mp {
void registerCharactersTypes();
}
