/*
 * Fills the start-up's step table and the about box's query with this link's functions, so the
 * shell calls the boards through those hooks. The about query refreshes the motor board's texts,
 * then copies them with the stored display and loader texts into one struct.
 */
#include "machinelink/machine_link.h"

#include "machinelink/firmware_update.h"
#include "machinelink/frm_fw_loader.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/ftd2xx.h"
#include "shell/frm_about.h"
#include "shell/startup.h"

namespace farnolia {

namespace {

// The display board's firmware date as the last firmware check heard it (MM/DD/YYYY), or the
// date of its update file when the board gave none.
std::string displayDateForAbout() {
  const std::string& date = displayFirmwareDate;  // YYMMDD
  // 230415 becomes 04/15/2023; 000101, or a text not six characters long, falls through to the
  // update file's date.
  if (date.size() == 6 && date != "000101") {
    return date.substr(2, 2) + "/" + date.substr(4, 2) + "/20" + date.substr(0, 2);
  }
  return displayFileDateText;
}

std::optional<AboutBoardTexts> askBoardsForAbout() {
  // Without a mask of exactly 3 nothing is sent and the caller gets no texts.
  if (connectionMask != 3) return std::nullopt;
  // Sends three queries and waits after each, so it goes before the motor texts are copied.
  queryMotorVersion();
  AboutBoardTexts texts;
  texts.motorModel = motorModelText;
  texts.motorVersion = motorVersionText;
  texts.motorDate = motorDateText;
  texts.motorTime = motorTimeText;
  texts.motorSerial = motorSerialText;
  texts.motorComPort = boardPortText(motorComPort, motorHandle);
  texts.displayModel = displayModelText;
  texts.displayVersion = displayVersionText;
  texts.displayDate = displayDateForAbout();
  texts.displaySerial = displaySerialText;
  texts.displayComPort = boardPortText(displayComPort, displayHandle);
  texts.loaderModel = displayLoaderModelText;
  texts.loaderVersion = displayLoaderVersionText;
  texts.loaderDate = displayLoaderDateText;
  texts.loaderTime = displayLoaderTimeText;
  return texts;
}

}  // namespace

// The steps are only assigned here, so this must run before the start-up calls them.
void installMachineLink() {
  machineLinkSteps.runFirmwareLoader = runFirmwareLoader;
  machineLinkSteps.openDevice = [] { return static_cast<std::int32_t>(FT_OpenDevice(0)); };
  machineLinkSteps.closeOpenedBoards = closeOpenedBoards;
  machineLinkSteps.closeDevices = closeDevices;
  setAboutBoardQuery(askBoardsForAbout);
}

void reconnectFromMenu() { reconnectUSB(1); }

}  // namespace farnolia
