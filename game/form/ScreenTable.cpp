#include "game/form/Form.h"

// The three dispatch tables, one row per screen id. A row left empty is a value without a
// screen: entering, running or leaving it does nothing.
const std::array<TForm1::TScreenRoutines, kScreenIdCount>& TForm1::ScreenTable()
{
    static const std::array<TScreenRoutines, kScreenIdCount> table = []
    {
        std::array<TScreenRoutines, kScreenIdCount> t{};
        return t;
    }();
    return table;
}
