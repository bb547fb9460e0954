/*
 * Forwards a coin pack's index to the host once the host proves able to take payments.
 */
#include "App/CAndGamePayInterface.h"

#include "App/CHostBridge.h"
#include "bamboo/base/Log.h"

void CAndGamePayInterface::callThirdPay(int index) {
    if (!CHostBridge::hasMethod(CHostBridge::PAY_FOR_COIN)) {
        BBLOG("jni:showShare openLoginDialog not exist");
        return;
    }
    BBLOG("jni:showShare openLoginDialog open");
    // No coins are credited here.
    CHostBridge::payForCoin(index);
}
