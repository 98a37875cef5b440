/*
 * Checks the connection helpers that need no camera: which serial library a choice and its typed
 * text name, whether settings are read at start, and the COM indicator text for a port.
 */
#include <gtest/gtest.h>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/Connection.h"

namespace {

TEST(Connection, LibraryForEachChoice)
{
    struct Case {
        int index;
        std::string typed;
        std::string library;
    };
    const std::string so = LIBRARY_SUFFIX;
    // Only the other-library choice and index 0 use the typed text: LIBRARY_SUFFIX is appended
    // unless the text already ends with it, a dot inside a folder name does not count as one, and
    // empty text stays empty.
    for (const Case& c : {
             Case{CONNECTION_INDEX_EURESYS, "ignored", EURESYS_SERIAL_LIBRARY},
             Case{CONNECTION_INDEX_MATROX, "", MATROX_SERIAL_LIBRARY},
             Case{CONNECTION_INDEX_OTHER, "/opt/grabber/libclserxyz" + so,
                  "/opt/grabber/libclserxyz" + so},
             Case{CONNECTION_INDEX_OTHER, "clserabc", "clserabc" + so},  // bare name
             Case{CONNECTION_INDEX_OTHER, "/opt/v1.2/clser", "/opt/v1.2/clser" + so},
             Case{CONNECTION_INDEX_OTHER, "", ""},
             Case{0, "typed", "typed" + so},  // index left at COM 1 after Browse
         }) {
        EXPECT_EQ(CameraLinkLibraryFor(c.index, c.typed), c.library) << c.index << " " << c.typed;
    }
}

TEST(Connection, ReadAtStart)
{
    EXPECT_TRUE(ReadsAtStart(ConnectionKind::CameraLink, true, false));
    EXPECT_TRUE(ReadsAtStart(ConnectionKind::CameraLink, false, false));
    EXPECT_TRUE(ReadsAtStart(ConnectionKind::Com, false, true));
    EXPECT_FALSE(ReadsAtStart(ConnectionKind::Com, true, true));    // the file replaces them
    EXPECT_FALSE(ReadsAtStart(ConnectionKind::Com, false, false));  // nothing to read from
}

TEST(Connection, ComIndicator)
{
    FakeSerialPlatform platform;
    platform.AddPort(2);
    CCommPort port;
    port.SetPlatform(&platform);
    // Closed shows " ?", open shows COM with the port number, and closing brings back " ?".
    EXPECT_EQ(ComIndicatorText(port), " ?");
    ASSERT_EQ(port.OpenSerial8N1(2, 9600), 0);
    EXPECT_EQ(ComIndicatorText(port), "COM2");
    port.ClosePort();
    EXPECT_EQ(ComIndicatorText(port), " ?");
}

}  // namespace
