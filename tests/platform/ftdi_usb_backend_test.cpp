#include "platform/ftd2xx.h"
#include "platform/ftdi_usb_backend.h"

#include <gtest/gtest.h>

#include <memory>

namespace farnolia {
namespace {

// The test machines have no FTDI devices; the listing must still agree with itself and a
// device that is not listed must not open.
TEST(FtdiUsbBackendTest, ListingAndOpeningWithoutTheDevice) {
  setFtdiBackend(std::make_unique<UsbFtdiBackend>());
  std::uint32_t count = 99;
  ASSERT_EQ(FT_ListDevices(&count, FT_LIST_NUMBER_ONLY), FT_OK);
  if (count > 0) GTEST_SKIP() << "an FTDI device is attached to this machine";
  char text[50];
  EXPECT_EQ(FT_ListDevices(0, text, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
            FT_DEVICE_NOT_FOUND);
  EXPECT_STREQ(text, "");
  for (std::uint32_t key : {FT_OPEN_BY_SERIAL_NUMBER, FT_OPEN_BY_DESCRIPTION}) {
    FT_HANDLE handle{};
    EXPECT_EQ(FT_OpenEx("KM240117", key, &handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, FT_HANDLE{});
  }
  setFtdiBackend(nullptr);
}

}  // namespace
}  // namespace farnolia
