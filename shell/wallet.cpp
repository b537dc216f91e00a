#include "shell/wallet.h"

#include "platform/component.h"
#include "platform/progress_store.h"

namespace mp {

int32_t Wallet::Cash = 0;
int32_t Wallet::Gold = 0;

void Wallet::Initialize() {
  // Both reads come first: SetCash stores the gold too, and must not overwrite the stored gold
  // with this run's static before it has been read.
  int32_t cash = Prefs::getInt("Cash", 0);
  int32_t gold = Prefs::getInt("Gold", 0);
  SetCash(cash);
  SetGold(gold);
}

void Wallet::SetCash(int32_t NewCash) {
  Cash = NewCash < 0 ? 0 : NewCash;
  WindUp();
}

void Wallet::SetGold(int32_t NewGold) {
  Gold = NewGold < 0 ? 0 : NewGold;
  WindUp();
}

void Wallet::WindUp() {
  Prefs::setInt("Cash", Cash);
  Prefs::setInt("Gold", Gold);
}

void Wallet::registerType() {
  ClassBuilder<StaticClass<Wallet>>("Wallet")
      .staticField("Cash", &Wallet::Cash)
      .staticField("Gold", &Wallet::Gold)
      .staticOp("Initialize", &Wallet::Initialize)
      .staticOp("GetCash", &Wallet::GetCash)
      .staticOp("GetGold", &Wallet::GetGold)
      .staticOp("SetCash", &Wallet::SetCash)
      .staticOp("SetGold", &Wallet::SetGold)
      .staticOp("WindUp", &Wallet::WindUp);
}

}  // namespace mp
