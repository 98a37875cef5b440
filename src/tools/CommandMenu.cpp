/*
 * Holds the register editor's tables of modes and areas, and the checks and builders that turn a
 * row's address and data text into a 14-character message. CCommandMenu reads the operator's
 * choices and texts from its window interface through CheckedMode, CheckedArea, CheckedPage and
 * the edit ids, then sends through its camera interface. Whole-page runs repeat the single-row
 * paths under a job that may stop them between rows. CCameraDataCommandMenuCamera passes the
 * exchanges on to the settings object and supplies the job and the stop note.
 */
#include "tools/CommandMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "link/UserInterface.h"
#include "link/UserJob.h"
#include "model/CameraData.h"
#include "resources/StringTable.h"

// clang-format off
const CommandMenuMode g_commandMenuModes[CM_MODE_COUNT] = {
    // radio              caption   name      prefix
    {IDC_CM_MODE_FPGA,   "FPGA",   "fpga",   "00FF"},
    {IDC_CM_MODE_EEPROM, "EEPROM", "eeprom", "01FF"},
};

// Each area's data width fixes the padding in BuildRowWrite and how many characters DecodeRowReply
// keeps; lastAddress bounds the rows PageRowText fills.
const CommandMenuArea g_commandMenuAreas[CM_AREA_COUNT] = {
    // radio              caption  name      write read digits last  placeholder
    {IDC_CM_AREA_COMMON, "ｺﾓﾝ",    "common", "01", "81", 4,     0x7E, "0000"},
    {IDC_CM_AREA_DSP,    "DSP",    "dsp",    "02", "82", 2,     0xFF, "00"},
    {IDC_CM_AREA_TG,     "TG",     "tg",     "03", "83", 2,     0xFF, "00"},
    {IDC_CM_AREA_AFE,    "AFE",    "afe",    "04", "84", 4,     0xFF, "0000"},
    {IDC_CM_AREA_IF,     "I/F",    "if",     "05", "85", 2,     0xFF, "00"},
    {IDC_CM_AREA_INFO,   "INFO",   "info",   "10", "90", 4,     0x7F, "0000"},
    {IDC_CM_AREA_LR,     "LR",     "lr",     "06", "86", 2,     0xFF, "00"},
};
// clang-format on

namespace {

// Case-insensitive and length-checked, so "TG" finds the area named "tg" while "t" finds nothing.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A wrong length fails before any character is checked, so an empty text fails for every area.
bool IsHexText(std::string_view text, size_t digits)
{
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return CCommPort::IsHexDigit(static_cast<unsigned char>(c));
           });
}

// Only the low byte is printed, as two upper-case digits: 0x1F gives "1F" and 0x100 gives "00".
std::string Hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

}  // namespace

const CommandMenuMode* FindCommandMenuMode(int radioId)
{
    for (const CommandMenuMode& m : g_commandMenuModes) {
        if (m.radioId == radioId) {
            return &m;
        }
    }
    return nullptr;
}

const CommandMenuArea* FindCommandMenuArea(int radioId)
{
    for (const CommandMenuArea& a : g_commandMenuAreas) {
        if (a.radioId == radioId) {
            return &a;
        }
    }
    return nullptr;
}

const CommandMenuMode* FindCommandMenuModeByName(std::string_view name)
{
    for (const CommandMenuMode& m : g_commandMenuModes) {
        if (SameName(m.name, name)) {
            return &m;
        }
    }
    return nullptr;
}

const CommandMenuArea* FindCommandMenuAreaByName(std::string_view name)
{
    for (const CommandMenuArea& a : g_commandMenuAreas) {
        if (SameName(a.name, name)) {
            return &a;
        }
    }
    return nullptr;
}

// Page 3 starts at 0x60.
int CommandMenuPageBase(int page)
{
    return 0x20 * page;
}

std::string CommandMenuPageCaption(int page)
{
    const int base = CommandMenuPageBase(page);
    // Page 7 runs from 0xE0 to 0xE0 + 31, captioned "E0-FF".
    return Hex2(base) + "-" + Hex2(base + CM_ROWS - 1);
}

bool IsCommandMenuAddress(std::string_view text)
{
    return IsHexText(text, 2);
}

bool IsCommandMenuData(const CommandMenuArea& area, std::string_view text)
{
    return IsHexText(text, static_cast<size_t>(area.dataDigits));
}

const char* CommandMenuMessage::RefusalText() const
{
    switch (refusal) {
        case Refusal::Address:
            return CM_TEXT_BAD_ADDRESS;
        case Refusal::Data:
            return CM_TEXT_BAD_DATA;
        case Refusal::None:
            break;
    }
    return nullptr;
}

CommandMenuMessage BuildRowWrite(const CommandMenuMode& mode, const CommandMenuArea& area,
                                 std::string_view address, std::string_view data)
{
    // The address is checked before the data is looked at.
    if (!IsCommandMenuAddress(address)) {
        return {CommandMenuMessage::Refusal::Address, {}};
    }
    if (!IsCommandMenuData(area, data)) {
        return {CommandMenuMessage::Refusal::Data, {}};
    }
    // Prefix, area code, address and data, padded to 14 characters: a 4-digit datum gets "00" and
    // a 2-digit one "0000". FPGA, TG, address "1A" and data "7F" give "00FF031A7F0000".
    std::string m = std::string(mode.prefix) + area.writeCode;
    m.append(address).append(data).append(area.dataDigits == 4 ? "00" : "0000");
    return {CommandMenuMessage::Refusal::None, m};
}

CommandMenuMessage BuildRowRead(const CommandMenuMode& mode, const CommandMenuArea& area,
                                std::string_view address)
{
    if (!IsCommandMenuAddress(address)) {
        return {CommandMenuMessage::Refusal::Address, {}};
    }
    std::string m = std::string(mode.prefix) + area.readCode;
    // Four prefix characters, two of code and two of address, plus six zeros, make 14.
    m.append(address).append("000000");
    return {CommandMenuMessage::Refusal::None, m};
}

std::string DecodeRowReply(const CommandMenuArea& area, std::string_view reply)
{
    // A reply shorter than the area's width is returned whole.
    return std::string(reply.substr(0, static_cast<size_t>(area.dataDigits)));
}

CommandMenuRowText PageRowText(const CommandMenuArea& area, int pageBase, int row)
{
    const int address = pageBase + row;
    // COMMON ends at 0x7E, so on page 3 (base 0x60) row 31 is address 0x7F and stays empty.
    if (address < 0 || address > area.lastAddress) {
        return {};
    }
    return {Hex2(address), area.placeholder};
}

// ---- The editor --------------------------------------------------------------------------------

const CommandMenuMode* CCommandMenu::CheckedMode()
{
    // The first checked radio in table order wins; if none is checked, the result is nullptr.
    for (const CommandMenuMode& m : g_commandMenuModes) {
        if (m_window.IsChecked(m.radioId)) {
            return &m;
        }
    }
    return nullptr;
}

const CommandMenuArea* CCommandMenu::CheckedArea()
{
    for (const CommandMenuArea& a : g_commandMenuAreas) {
        if (m_window.IsChecked(a.radioId)) {
            return &a;
        }
    }
    return nullptr;
}

int CCommandMenu::CheckedPage()
{
    for (int k = 0; k < CM_PAGES; ++k) {
        if (m_window.IsChecked(IDC_CM_PAGE_FIRST + k)) {
            return k;
        }
    }
    // If no page radio is checked, RefreshPage empties every row.
    return -1;
}

int CCommandMenu::SendRelease()
{
    const int r = m_camera.SendCommand(WRITE_PROTECT_RELEASE_MESSAGE);
    if (r < 0) {
        m_camera.ReportError();  // the editor opens and works all the same
    }
    return r;
}

void CCommandMenu::Open()
{
    // The release result is not looked at: SendRelease has already reported any failure, and the
    // radios are set anyway.
    SendRelease();
    m_window.CheckRadio(IDC_CM_AREA_TG);
    m_window.CheckRadio(IDC_CM_PAGE_FIRST);
    m_window.CheckRadio(IDC_CM_MODE_FPGA);
    // The radios must be checked first, since the refresh reads them back.
    RefreshPage();
}

void CCommandMenu::OnCommand(int id)
{
    // Area and page ids both refresh the page. For the write and read ranges, the row is the
    // offset from the range's first id: 1405 writes row 5.
    if (FindCommandMenuArea(id) != nullptr ||
        (id >= IDC_CM_PAGE_FIRST && id < IDC_CM_PAGE_FIRST + CM_PAGES)) {
        RefreshPage();
    } else if (id >= IDC_CM_WRITE_FIRST && id < IDC_CM_WRITE_FIRST + CM_ROWS) {
        WriteRow(id - IDC_CM_WRITE_FIRST);
    } else if (id >= IDC_CM_READ_FIRST && id < IDC_CM_READ_FIRST + CM_ROWS) {
        ReadRow(id - IDC_CM_READ_FIRST);
    } else if (id == IDC_CM_WRITE_ALL) {
        WriteAll();
    } else if (id == IDC_CM_READ_ALL) {
        ReadAll();
    }
    // The mode radios only choose the target of the next message.
}

void CCommandMenu::RefreshPage()
{
    const CommandMenuArea* area = CheckedArea();
    const int page = CheckedPage();
    for (int r = 0; r < CM_ROWS; ++r) {
        // Without a checked area or page, every row gets empty texts.
        const CommandMenuRowText row = area != nullptr && page >= 0
                                           ? PageRowText(*area, CommandMenuPageBase(page), r)
                                           : CommandMenuRowText{};
        m_window.SetEditText(IDC_CM_ADDRESS_FIRST + r, row.address);
        m_window.SetEditText(IDC_CM_DATA_FIRST + r, row.data);
    }
}

CCommandMenu::Result CCommandMenu::Refuse(const CommandMenuMessage& m)
{
    // Only reached for a refused message, so the text is never nullptr.
    m_window.ShowMessage(m.RefusalText());
    return Result::Refused;
}

CCommandMenu::Result CCommandMenu::WriteRow(int row)
{
    const CommandMenuMode* mode = CheckedMode();
    const CommandMenuArea* area = CheckedArea();
    if (mode == nullptr || area == nullptr || row < 0 || row >= CM_ROWS) {
        return Result::Refused;  // not a row of an opened window: nothing to send
    }
    // The edits are read afresh here, so whatever the operator typed last is what goes out.
    const CommandMenuMessage m =
        BuildRowWrite(*mode, *area, m_window.GetEditText(IDC_CM_ADDRESS_FIRST + row),
                      m_window.GetEditText(IDC_CM_DATA_FIRST + row));
    if (!m.Ok()) {
        return Refuse(m);
    }
    // A negative return is an error the operator has not been told of yet, so it is reported here.
    if (m_camera.SendCommand(m.message) < 0) {
        m_camera.ReportError();
        return Result::Failed;
    }
    return Result::Done;
}

CCommandMenu::Result CCommandMenu::ReadRow(int row)
{
    const CommandMenuMode* mode = CheckedMode();
    const CommandMenuArea* area = CheckedArea();
    if (mode == nullptr || area == nullptr || row < 0 || row >= CM_ROWS) {
        return Result::Refused;
    }
    const CommandMenuMessage m =
        BuildRowRead(*mode, *area, m_window.GetEditText(IDC_CM_ADDRESS_FIRST + row));
    if (!m.Ok()) {
        return Refuse(m);
    }
    std::string reply;
    if (m_camera.QueryCommand(m.message, reply) < 0) {
        m_camera.ReportError();  // the data edit keeps what it had
        return Result::Failed;
    }
    // Only a successful query overwrites the data edit.
    m_window.SetEditText(IDC_CM_DATA_FIRST + row, DecodeRowReply(*area, reply));
    return Result::Done;
}

CCommandMenu::Result CCommandMenu::Run(bool write)
{
    // The job lasts until this returns. With nullptr, the rows run with no step report and no stop
    // check.
    const std::unique_ptr<CCameraJob> job = m_camera.BeginRun(write);
    for (int r = 0; r < CM_ROWS; ++r) {
        if (job) {
            // A stop falls between two rows, never inside an exchange.
            if (job->CancelRequested()) {
                // r counts the rows already done: a stop before row 0 reports 0 of 32.
                m_camera.ReportStopped(write, r, CM_ROWS);
                return Result::Stopped;
            }
            // Steps are reported 1-based, with the row's address text, before the row runs.
            job->OnStep(r + 1, CM_ROWS, m_window.GetEditText(IDC_CM_ADDRESS_FIRST + r));
        }
        const Result result = write ? WriteRow(r) : ReadRow(r);
        // The first refused or failed row ends the run with that result; the operator has already
        // been told why.
        if (result != Result::Done) {
            return result;
        }
    }
    return Result::Done;
}

// ---- The camera through the settings object ------------------------------------------------

int CCameraDataCommandMenuCamera::SendCommand(std::string_view message)
{
    return m_data.SendCommand(message);
}

int CCameraDataCommandMenuCamera::QueryCommand(std::string_view message, std::string& reply)
{
    return m_data.QueryCommand(message, reply);
}

void CCameraDataCommandMenuCamera::ReportError()
{
    m_data.ReportError();
}

std::unique_ptr<CCameraJob> CCameraDataCommandMenuCamera::BeginRun(bool write)
{
    // Every run gets a job here, titled by the write or read text.
    return std::make_unique<CUserJob>(
        m_data, std::string(LoadString(write ? IDS_JOB_REG_WRITE_ALL : IDS_JOB_REG_READ_ALL)),
        write ? IDS_JOB_REG_WRITING : IDS_JOB_REG_READING);
}

void CCameraDataCommandMenuCamera::ReportStopped(bool write, int done, int total)
{
    // The note's fields are the count of rows done and the total, for example 12 and 32.
    TheUserInterface().SetStatusNote(
        FormatString(LoadString(write ? IDS_REG_WRITE_STOPPED : IDS_REG_READ_STOPPED),
                     {std::to_string(done), std::to_string(total)}));
}
