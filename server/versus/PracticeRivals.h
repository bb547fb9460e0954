#pragma once
// Makes practice rivals on request: each one joins the given table through the server's
// local sessions and plays until its table no longer wants it.
namespace versus {

class PracticeRivals {
public:
    virtual ~PracticeRivals() = default;
    virtual void seatAt(int roomId, int tableId) = 0;
};

}  // namespace versus
