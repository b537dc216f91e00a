// The player's money: cash and gold, held in two statics for the whole run and kept in the
// progress store. Nothing else holds money.
#pragma once

#include <cstdint>

namespace mp {

class Wallet {
 public:
  static int32_t Cash;
  static int32_t Gold;

  /// Restores both amounts from the store (the main menu does this on every wake).
  static void Initialize();
  static int32_t GetCash() { return Cash; }
  static int32_t GetGold() { return Gold; }
  /// A negative amount is kept and stored as 0. Each setter stores both amounts.
  static void SetCash(int32_t NewCash);
  static void SetGold(int32_t NewGold);
  /// Stores both amounts.
  static void WindUp();

  static void registerType();
};

}  // namespace mp
