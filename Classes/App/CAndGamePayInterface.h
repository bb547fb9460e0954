#pragma once
// Hands a coin-shop purchase to the host's payment service.

class CAndGamePayInterface {
public:
    // Asks the host to sell pack `index`; when the host has no "payForCoin" the purchase
    // is only logged. The result comes back later through the success native, if at all.
    static void callThirdPay(int index);
};
