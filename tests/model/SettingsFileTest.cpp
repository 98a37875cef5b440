#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/SettingsFile.h"
#include "model/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes Ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Text stored as 16-bit characters, low byte first.
Bytes Wide(std::u16string_view text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

// Values that are all different, negative ones included, so a value read from the wrong
// offset shows.
SettingsValues SampleValues()
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        v[i] = (i % 2 == 0 ? 1 : -1) * (i * 65793 + 7);
    }
    return v;
}

Bytes ValueBytes(const SettingsValues& values)
{
    Bytes out;
    for (int32_t v : values) {
        const auto u = static_cast<uint32_t>(v);
        out.insert(out.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                               static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)});
    }
    return out;
}

DecodedSettings Decode(const Bytes& bytes)
{
    return DecodeSettings(bytes.data(), bytes.size());
}

const std::u16string_view kWideHeader = u"TALVOX Data Version1.00";

TEST(SettingsEncode, HeaderThenLittleEndianValues)
{
    struct Case {
        int index;
        int32_t value;
        Bytes wire;
    };
    const std::vector<Case> cases = {
        {0, 1, {0x01, 0x00, 0x00, 0x00}},           {1, 976, {0xD0, 0x03, 0x00, 0x00}},
        {3, -1, {0xFF, 0xFF, 0xFF, 0xFF}},          {7, -2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {50, INT32_MIN, {0x00, 0x00, 0x00, 0x80}},  {82, INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
        {83, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
    };
    SettingsValues values{};
    for (const Case& c : cases) {
        values[c.index] = c.value;
    }
    const Bytes file = EncodeSettings(values);

    ASSERT_EQ(file.size(), 360u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 24),
              Cat({{0x17}, Ascii("TALVOX Data Version1.00")}));
    Bytes expected(336, 0);
    for (const Case& c : cases) {
        std::copy(c.wire.begin(), c.wire.end(), expected.begin() + 4 * c.index);
    }
    EXPECT_EQ(Bytes(file.begin() + 24, file.end()), expected);

    const DecodedSettings back = Decode(file);
    EXPECT_EQ(back.status, DecodedSettings::Ok);
    EXPECT_EQ(back.values, values);
}

// Every length form of the archive's string is read, and the values start right after it.
TEST(SettingsDecode, EveryHeaderFormIsAccepted)
{
    struct Case {
        const char* name;
        Bytes prefix;
        bool wide;
    };
    const std::vector<Case> cases = {
        {"byte", {0x17}, false},
        {"16-bit", {0xFF, 0x17, 0x00}, false},
        {"32-bit", {0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x00, 0x00}, false},
        {"wide, byte", {0xFF, 0xFE, 0xFF, 0x17}, true},
        {"wide, 16-bit", {0xFF, 0xFE, 0xFF, 0xFF, 0x17, 0x00}, true},
        {"wide, 32-bit", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x00, 0x00}, true},
    };
    const SettingsValues values = SampleValues();
    for (const Case& c : cases) {
        const Bytes text = c.wide ? Wide(kWideHeader) : Ascii(SETTINGS_HEADER);
        const Bytes file = Cat({c.prefix, text, ValueBytes(values)});

        size_t pos = 0;
        std::string header;
        EXPECT_TRUE(ReadArchiveString(file.data(), file.size(), pos, header)) << c.name;
        EXPECT_EQ(header, SETTINGS_HEADER) << c.name;
        EXPECT_EQ(pos, c.prefix.size() + text.size()) << c.name;

        const DecodedSettings d = Decode(file);
        EXPECT_EQ(d.status, DecodedSettings::Ok) << c.name;
        EXPECT_EQ(d.values, values) << c.name;
    }
}

TEST(SettingsDecode, AnyOtherHeaderIsAMismatch)
{
    struct Case {
        const char* name;
        Bytes header;  // length prefix and text
    };
    auto ascii = [](std::string_view text) {
        return Cat({{static_cast<uint8_t>(text.size())}, Ascii(text)});
    };
    std::u16string foreignT(kWideHeader);
    foreignT[0] = u'\u0154';  // its low byte is 'T'
    const std::vector<Case> cases = {
        {"last character", ascii("TALVOX Data Version1.01")},
        {"first character", ascii("XALVOX Data Version1.00")},
        {"letter case", ascii("TALVOX data Version1.00")},
        {"all lower case", ascii("talvox data version1.00")},
        {"shorter", ascii("TALVOX Data Version1.0")},
        {"longer", ascii("TALVOX Data Version1.000")},
        {"trailing blank", ascii("TALVOX Data Version1.00 ")},
        {"with terminator", ascii(std::string_view("TALVOX Data Version1.00\0", 24))},
        {"empty", ascii("")},
        {"wide, foreign character", Cat({{0xFF, 0xFE, 0xFF, 0x17}, Wide(foreignT)})},
    };
    for (const Case& c : cases) {
        const DecodedSettings d = Decode(Cat({c.header, ValueBytes(SampleValues())}));
        EXPECT_EQ(d.status, DecodedSettings::HeaderMismatch) << c.name;
    }
    // A different header is refused as such even when no values follow it.
    EXPECT_EQ(Decode(ascii("XYZ")).status, DecodedSettings::HeaderMismatch);
}

TEST(SettingsDecode, DataEndingEarlyIsTruncated)
{
    const Bytes good = EncodeSettings(SampleValues());
    const Bytes wide =
        Cat({{0xFF, 0xFE, 0xFF, 0x17}, Wide(kWideHeader), ValueBytes(SampleValues())});
    auto first = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); };
    struct Case {
        const char* name;
        Bytes data;
        bool inHeader;  // the length-prefixed string itself is cut short
    };
    const std::vector<Case> cases = {
        {"empty", {}, true},
        {"marker only", {0xFF}, true},
        {"within the 16-bit length", {0xFF, 0x17}, true},
        {"within the 32-bit length", {0xFF, 0xFF, 0xFF, 0x17, 0x00}, true},
        {"within the header text", first(good, 12), true},
        {"within a wide character", first(wide, 4 + 45), true},
        {"header only", first(good, 24), false},
        {"within the first value", first(good, 26), false},
        {"359 bytes", first(good, 359), false},
        // Lengths that point far past the data must not be trusted, whatever their form.
        {"huge 16-bit length", Cat({{0xFF, 0xFD, 0xFF}, Ascii(SETTINGS_HEADER), good}), true},
        {"huge 32-bit length",
         Cat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Ascii(SETTINGS_HEADER), good}), true},
        {"huge wide length",
         Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
              Wide(kWideHeader),
              good}),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.data).status, DecodedSettings::Truncated) << c.name;
        size_t pos = 0;
        std::string text;
        EXPECT_EQ(ReadArchiveString(c.data.data(), c.data.size(), pos, text), !c.inHeader)
            << c.name;
    }
}

TEST(SettingsDecode, BytesAfterTheLastValueAreIgnored)
{
    const SettingsValues values = SampleValues();
    for (const Bytes& extra : {Bytes{0x00}, Bytes(100, 0xAB), EncodeSettings(SettingsValues{})}) {
        const DecodedSettings d = Decode(Cat({EncodeSettings(values), extra}));
        EXPECT_EQ(d.status, DecodedSettings::Ok);
        EXPECT_EQ(d.values, values);
    }
}

// ---- Reading and saving files ---------------------------------------------------------------

namespace fs = std::filesystem;

#if !defined(_WIN32)
// POSIX only: FIFOs, modes, owners and groups, symbolic links, fork and resource limits.
constexpr uid_t kNobody = 65534;  // a user and group id that is not ours
constexpr gid_t kNoGroup = 65534;

struct stat Lstat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

mode_t Mode(const std::string& path)
{
    return Lstat(path).st_mode & 07777;
}

// What a child process left: its exit status (128 + the signal that ended it) and its text.
struct ChildResult {
    int status = -1;
    std::string text;
};

// Runs `body` in a child process, which an alarm ends if it blocks: a hang fails the test
// instead of stopping the run.
ChildResult InChild(const std::function<int(std::string& text)>& body)
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        alarm(10);
        std::string text;
        const int status = body(text);
        (void)!write(fds[1], text.data(), text.size());
        _exit(status);
    }
    close(fds[1]);
    ChildResult result;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        result.text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int wait = 0;
    waitpid(pid, &wait, 0);
    result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    return result;
}

class Umask {
public:
    explicit Umask(mode_t mask) : m_old(umask(mask)) {}
    ~Umask() { umask(m_old); }

private:
    mode_t m_old;
};

class FileRead : public testing::Test {
protected:
    TempDir dir;
};

// Each read runs in a child: opening a FIFO the way a plain stream does blocks for ever.
TEST_F(FileRead, UnreadableAndTooLargeAreToldApart)
{
    const std::string file = dir.File("camera.qx");
    const std::string fifo = dir.File("fifo.qx");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("fifo.qx", dir.File("fifo-link.qx"));
    fs::create_directory(dir.File("folder.qx"));
    struct Case {
        const char* name;
        std::string path;
        uintmax_t size;  // of the settings file at `file` (a settings file, then zeros)
        FileReadStatus status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"settings file", file, SETTINGS_FILE_SIZE, FileReadStatus::Ok, ""},
        {"at the limit", file, SETTINGS_READ_LIMIT, FileReadStatus::Ok, ""},
        {"over the limit", file, SETTINGS_READ_LIMIT + 1, FileReadStatus::TooLarge,
         file + " is too large to be a settings file"},
        {"missing", dir.File("missing.qx"), 0, FileReadStatus::Unreadable,
         "cannot open " + dir.File("missing.qx") + ": No such file or directory"},
        {"folder", dir.File("folder.qx"), 0, FileReadStatus::Unreadable,
         dir.File("folder.qx") + " is not a regular file"},
        {"FIFO", fifo, 0, FileReadStatus::Unreadable, fifo + " is not a regular file"},
        {"link to a FIFO", dir.File("fifo-link.qx"), 0, FileReadStatus::Unreadable,
         dir.File("fifo-link.qx") + " is not a regular file"},
    };
    for (const Case& c : cases) {
        if (c.size > 0) {
            PutFile(file, EncodeSettings(SampleValues()));
            fs::resize_file(file, c.size);
        }
        const ChildResult r = InChild([&](std::string& text) {
            Bytes bytes;
            std::string error;
            const FileReadStatus status = ReadFileBytes(c.path, bytes, error);
            text = std::to_string(bytes.size()) + " " + error;
            return static_cast<int>(status);
        });
        EXPECT_EQ(r.status, static_cast<int>(c.status)) << c.name;
        EXPECT_EQ(r.text,
                  std::to_string(c.status == FileReadStatus::Ok ? c.size : 0) + " " + c.error)
            << c.name;
    }
}

#endif

class SafeWrite : public testing::Test {
protected:
    // Saves `bytes` to `path`; the error text of a failure stays in `error`.
    bool Save(const std::string& path, const Bytes& bytes)
    {
        error.clear();
        return WriteFileSafely(path, bytes, error);
    }

    TempDir dir;
    std::string error;
    const Bytes settings = EncodeSettings(SampleValues());
};

TEST_F(SafeWrite, CreatesOrReplacesTheFileAndLeavesNothingElse)
{
    const std::string path = dir.File("camera.qx");
    const Bytes first = EncodeSettings(SampleValues());
    ASSERT_TRUE(Save(path, first)) << error;
    EXPECT_EQ(FileBytes(path), first);

    // A longer file is replaced whole, not overwritten in place.
    PutFile(path, Bytes(1000, 0x5A));
    const Bytes second = EncodeSettings(SettingsValues{});
    ASSERT_TRUE(Save(path, second)) << error;
    EXPECT_EQ(FileBytes(path), second);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"camera.qx"});
}

#if !defined(_WIN32)
// POSIX only: FIFOs, modes, owners and groups, symbolic links, fork and resource limits.
// Saving through a link updates the file it names; the replacement keeps the permissions.
TEST_F(SafeWrite, KeepsLinksAndPermissions)
{
    const std::string real = dir.File("real.qx");
    const std::string link = dir.File("link.qx");
    PutFile(real, Bytes(10, 1));
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.qx", link);
    ASSERT_TRUE(Save(link, settings)) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(FileBytes(real), settings);
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Anything but a regular file is refused without being opened (a FIFO would block the save).
TEST_F(SafeWrite, FailureIsReportedAndLeavesNothingBehind)
{
    fs::create_directory(dir.File("taken.qx"));
    ASSERT_EQ(mkfifo(dir.File("fifo.qx").c_str(), 0644), 0);
    fs::create_symlink("fifo.qx", dir.File("fifo-link.qx"));
    struct Case {
        std::string path;
        std::string error;
    };
    const std::string notRegular = ": it is not a regular file";
    const std::vector<Case> cases = {
        {dir.File("missing/camera.qx"),
         "cannot write " + dir.File("missing/camera.qx") + ": No such file or directory"},
        {dir.File("taken.qx"), "cannot write " + dir.File("taken.qx") + notRegular},
        {dir.File("fifo.qx"), "cannot write " + dir.File("fifo.qx") + notRegular},
        {dir.File("fifo-link.qx"), "cannot write " + dir.File("fifo-link.qx") + notRegular},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Save(c.path, settings)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fifo-link.qx", "fifo.qx", "taken.qx"}));
    EXPECT_TRUE(fs::is_empty(dir.File("taken.qx")));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir.File("fifo.qx"))));
}

// Whatever waits at the name earlier saves used for their temporary file is neither written
// nor followed, nor removed; the saved file gets its permissions from the old file or, new,
// from the umask.
TEST_F(SafeWrite, PlantedFilesAtTheOldTemporaryNameAreLeftAlone)
{
    const Umask mask(027);
    const std::string path = dir.File("camera.qx");
    const std::string planted = path + ".saving";
    const std::string victim = dir.File("victim");
    const Bytes victimBytes(50, 0x11);
    const Bytes plantedBytes(70, 0x22);
    for (const bool link : {true, false}) {
        for (const bool exists : {false, true}) {
            const std::string name = std::string(link ? "link" : "file") +
                                     (exists ? ", replacing a file" : ", new file");
            fs::remove(path);
            fs::remove(planted);
            PutFile(victim, victimBytes);
            chmod(victim.c_str(), 0600);
            if (link) {
                fs::create_symlink("victim", planted);
            } else {
                PutFile(planted, plantedBytes);
                chmod(planted.c_str(), 0600);
            }
            if (exists) {
                PutFile(path, Bytes(1000, 0x5A));
                chmod(path.c_str(), 0604);
            }

            ASSERT_TRUE(Save(path, settings)) << name << ": " << error;
            EXPECT_EQ(FileBytes(path), settings) << name;
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path))) << name;
            EXPECT_EQ(Mode(path), exists ? 0604u : 0640u) << name;
            EXPECT_EQ(FileBytes(victim), victimBytes) << name;
            EXPECT_EQ(Mode(victim), 0600u) << name;
            if (link) {
                EXPECT_EQ(fs::read_symlink(planted), "victim") << name;
            } else {
                EXPECT_EQ(FileBytes(planted), plantedBytes) << name;
                EXPECT_EQ(Mode(planted), 0600u) << name;
            }
            EXPECT_EQ(dir.Names(),
                      (std::vector<std::string>{"camera.qx", "camera.qx.saving", "victim"}))
                << name;
        }
    }
}

// Every save is whole: readers see one content or the other, never a mix or nothing. (Not on
// Windows, which refuses to replace a file while a reader has it open: there a save waits a
// moment for the reader, then fails and keeps the old file.)
TEST_F(SafeWrite, ConcurrentSavesAllSucceed)
{
    const std::string path = dir.File("camera.qx");
    SettingsValues other = SampleValues();
    other.fill(-7);
    const Bytes contents[2] = {settings, EncodeSettings(other)};
    ASSERT_TRUE(Save(path, contents[0])) << error;

    constexpr int kSaves = 100;
    std::vector<std::string> errors[2];
    std::atomic<int> running{2};
    std::vector<std::thread> savers;
    for (int t = 0; t < 2; ++t) {
        savers.emplace_back([&, t] {
            for (int i = 0; i < kSaves; ++i) {
                std::string e;
                if (!WriteFileSafely(path, contents[t], e)) {
                    errors[t].push_back(e);
                }
            }
            --running;
        });
    }
    int torn = 0;
    while (running > 0) {
        const Bytes seen = FileBytes(path);
        torn += seen != contents[0] && seen != contents[1];
    }
    for (std::thread& t : savers) {
        t.join();
    }

    for (const std::vector<std::string>& e : errors) {
        EXPECT_TRUE(e.empty()) << e.size() << " saves failed, first: " << e.front();
    }
    EXPECT_EQ(torn, 0);
    const Bytes last = FileBytes(path);
    EXPECT_TRUE(last == contents[0] || last == contents[1]);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"camera.qx"});
}

// A replacement would split hard links and take the file from its owner: such files are written
// where they are. A group of the old file is given to the replacement.
TEST_F(SafeWrite, KeepsHardLinksOwnerAndGroup)
{
    const std::string path = dir.File("camera.qx");
    const std::string second = dir.File("second name.qx");
    struct Case {
        const char* name;
        bool needsRoot;  // to give the file away
        uid_t owner;
        gid_t group;
        bool hardLink;
        bool inPlace;
    };
    const std::vector<Case> cases = {
        {"second hard link", false, geteuid(), getegid(), true, true},
        {"another owner", true, kNobody, kNoGroup, false, true},
        {"another group", true, 0, kNoGroup, false, false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) {
            continue;
        }
        fs::remove(path);
        fs::remove(second);
        PutFile(path, Bytes(1000, 0x5A));
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0) << c.name;
        ASSERT_EQ(chmod(path.c_str(), 0640), 0) << c.name;
        if (c.hardLink) {
            fs::create_hard_link(path, second);
        }
        const struct stat before = Lstat(path);

        ASSERT_TRUE(Save(path, settings)) << c.name << ": " << error;
        const struct stat after = Lstat(path);
        EXPECT_EQ(FileBytes(path), settings) << c.name;
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << c.name;
        EXPECT_EQ(after.st_uid, c.owner) << c.name;
        EXPECT_EQ(after.st_gid, c.group) << c.name;
        EXPECT_EQ(after.st_mode & 07777, 0640u) << c.name;
        if (c.hardLink) {
            EXPECT_EQ(after.st_nlink, 2u) << c.name;
            EXPECT_EQ(FileBytes(second), settings) << c.name;
        }
        EXPECT_EQ(dir.Names().size(), c.hardLink ? 2u : 1u) << c.name;
    }
}

// A file the user may write in a folder they may not, or whose group they cannot give a new
// file, is written in place. Root may do both, so as root the save runs in a child that has
// become another user.
TEST_F(SafeWrite, WritesInPlaceWhereTheFolderOrGroupForbidAReplacement)
{
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(dir.File(".").c_str(), 0755), 0);
    const std::string folder = dir.File("folder");
    const std::string path = folder + "/camera.qx";
    struct Case {
        const char* name;
        bool folderOurs;  // else the folder is not writable for the user
        gid_t group;      // of the file, as root
    };
    const std::vector<Case> cases = {
        {"folder not writable", false, kNoGroup},
        {"group not the user's", true, 0},
    };
    for (const Case& c : cases) {
        if (!root && c.folderOurs) {
            continue;  // only root can give our file a group that is not ours
        }
        fs::create_directory(folder);
        PutFile(path, Bytes(1000, 0x5A));
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        if (root) {
            ASSERT_EQ(chown(path.c_str(), kNobody, c.group), 0);
            ASSERT_EQ(chown(folder.c_str(), c.folderOurs ? kNobody : 0, kNoGroup), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        } else {
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        }
        const struct stat before = Lstat(path);

        const ChildResult r = InChild([&](std::string& text) {
            if (root &&
                (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0)) {
                text = "cannot become another user";
                return 2;
            }
            return WriteFileSafely(path, settings, text) ? 0 : 1;
        });
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.text;
        const struct stat after = Lstat(path);
        EXPECT_EQ(FileBytes(path), settings) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.name;
        EXPECT_EQ(after.st_mode & 07777, 0644u) << c.name;
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << c.name;
        fs::remove_all(folder);
    }
}

// Someone else's link in a shared folder such as /tmp could point a save at any of our files;
// like the kernel's protected links it is not followed. Elsewhere links are saved through.
TEST_F(SafeWrite, OtherUsersLinksInASharedFolderAreNotFollowed)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to place a link as another user";
    }
    const std::string victim = dir.File("victim.qx");
    const std::string folder = dir.File("shared");
    const std::string link = folder + "/camera.qx";
    const Bytes victimBytes(50, 0x11);
    for (const mode_t folderMode : {01777u, 0777u, 0755u}) {
        const bool shared = folderMode == 01777u;
        PutFile(victim, victimBytes);
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), folderMode), 0);
        fs::create_symlink(victim, link);
        ASSERT_EQ(lchown(link.c_str(), kNobody, kNoGroup), 0);

        EXPECT_EQ(Save(link, settings), !shared) << std::oct << folderMode;
        EXPECT_EQ(FileBytes(victim), shared ? victimBytes : settings) << std::oct << folderMode;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        if (shared) {
            EXPECT_EQ(error, "cannot write " + link +
                                 ": it is a link another user placed in a shared folder");
        }
        fs::remove_all(folder);
    }
}

// A save that cannot write every byte says so, naming the file, and leaves no temporary file;
// a replaced file is still the old one. The child's file size limit plays the full disk.
TEST_F(SafeWrite, WriteErrorsNameTheFile)
{
    const std::string path = dir.File("camera.qx");
    const Bytes old(50, 0x5A);
    for (const bool inPlace : {false, true}) {
        fs::remove(dir.File("second.qx"));
        PutFile(path, old);
        if (inPlace) {
            fs::create_hard_link(path, dir.File("second.qx"));
        }
        const ChildResult r = InChild([&](std::string& text) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            return WriteFileSafely(path, settings, text) ? 0 : 1;
        });
        EXPECT_EQ(r.status, 1) << inPlace;
        EXPECT_EQ(r.text, "cannot write " + path + ": " + std::strerror(EFBIG)) << inPlace;
        if (!inPlace) {
            EXPECT_EQ(FileBytes(path), old);
        }
        EXPECT_EQ(dir.Names().size(), inPlace ? 2u : 1u) << inPlace;
    }
}

#endif

}  // namespace
