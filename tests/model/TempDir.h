/*
 * Gives each test a folder of its own under the system temporary directory, plus helpers that
 * write and read whole files. The constructor creates the folder, with mkdtemp on POSIX and random
 * names on Windows, and records a test failure if none can be made; the destructor removes the
 * folder with all it holds. File() only joins a name onto the folder path and creates nothing.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder for one test's files, removed with everything in it afterwards.
class TempDir {
public:
    TempDir()
    {
        std::error_code ec;
#if defined(_WIN32)
        // No mkdtemp: a random name, created only if nothing has it yet.
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::random_device random;
        // Ends at the first folder made, at any error, or after 100 names; create_directory
        // returns false without an error when a name is taken, so the next name is tried.
        for (int attempt = 0; !ec && attempt < 100 && m_path.empty(); ++attempt) {
            const std::filesystem::path p = base / ("velancam-" + std::to_string(random()));
            if (std::filesystem::create_directory(p, ec)) {
                m_path = p;
            }
        }
        if (m_path.empty()) {
            ADD_FAILURE() << "cannot create a temporary folder";
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "velancam-XXXXXX").string();
        // mkdtemp replaces the six X's in place and creates the folder.
        if (ec || mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a temporary folder";
            return;
        }
        m_path = pattern;
#endif
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty()) {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::filesystem::remove_all(m_path, ec);
        }
    }
    // Copies are deleted so the folder has one owner and is removed once.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Names of everything in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted so tests can compare with a fixed list whatever order the directory yields.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline void PutFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion here ends only this helper, not the calling test.
    ASSERT_TRUE(out.good()) << path;
}

inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}
