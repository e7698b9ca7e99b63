#include "link/DeviceList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "usb/USBCtrls.h"

namespace dialdeck::link {
namespace {

// An item that tells its handler which device it stood for when it is destroyed.
class RecordingItem {
  public:
    RecordingItem(usb::Host&, const usb::TUSBDevise& ADevise) : info_(ADevise) {}
    ~RecordingItem() {
        if (onGone_) onGone_(info_.Id);
    }
    const usb::TUSBDevise& ModemInfo() const { return info_; }
    void setOnGone(std::function<void(const std::string&)> handler) {
        onGone_ = std::move(handler);
    }

  private:
    usb::TUSBDevise info_;
    std::function<void(const std::string&)> onGone_;
};

class RecordingList : public DeviceList<RecordingItem> {
  public:
    RecordingList(usb::Host& AHost, DeleteOrder order)
        : DeviceList(AHost, {usb::DeviceKind::P2KInterface, "Test Command Interface", order}) {}
};

struct OrderCase {
    const char* name;
    DeleteOrder order;
    std::vector<int> goneInRefresh;  // phone numbers, in the order their items go
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class DeviceListOrderTest : public ::testing::TestWithParam<OrderCase> {
  protected:
    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
};

// A refresh deletes the items of gone devices in the list's order, and the items that stay
// keep theirs; the list's own end destroys the rest from the last to the first.
TEST_P(DeviceListOrderTest, DeletesInTheListsOrderAndEndsWithTheLastItem) {
    std::vector<std::string> phones;
    for (int i = 0; i < 4; ++i) phones.push_back(bus.plugPhone().p2kId());
    auto list = std::make_unique<RecordingList>(bus, GetParam().order);
    ASSERT_EQ(list->Count(), 4);
    std::vector<std::string> gone;
    for (int i = 0; i < list->Count(); ++i) {
        list->GetItem(i)->setOnGone([&gone](const std::string& id) { gone.push_back(id); });
    }
    RecordingItem* const second = list->GetItem(1);
    RecordingItem* const fourth = list->GetItem(3);

    bus.phone(0).unplug();
    bus.phone(2).unplug();
    list->Refresh();

    std::vector<std::string> expected;
    for (int phone : GetParam().goneInRefresh) expected.push_back(phones[phone]);
    EXPECT_EQ(gone, expected);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0), second);
    EXPECT_EQ(list->GetItem(1), fourth);

    gone.clear();
    list.reset();
    EXPECT_EQ(gone, (std::vector<std::string>{phones[3], phones[1]}));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DeviceListOrderTest,
    ::testing::Values(OrderCase{"FirstToLast", DeleteOrder::FirstToLast, {0, 2}},
                      OrderCase{"LastToFirst", DeleteOrder::LastToFirst, {2, 0}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialdeck::link
