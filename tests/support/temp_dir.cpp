#include "support/temp_dir.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/fs/path_map.h"

namespace testsupport {
namespace {
namespace stdfs = std::filesystem;
}

CTempDir::CTempDir() {
    std::random_device rd;
    std::mt19937_64 rng((uint64_t(rd()) << 32) ^ rd());
    const stdfs::path base = stdfs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const stdfs::path p = base / ("tovar-test-" + std::to_string(rng() % 1000000000000ull));
        std::error_code ec;
        if (stdfs::create_directory(p, ec)) {
            m_native = stdfs::weakly_canonical(p).string();
            break;
        }
    }
    m_internal = platform::fs::NativeToInternal(m_native);
}

CTempDir::~CTempDir() {
    std::error_code ec;
    if (!m_native.empty()) stdfs::remove_all(m_native, ec);
}

std::string CTempDir::Native(std::string_view relative) const {
    return relative.empty() ? m_native : m_native + "/" + std::string(relative);
}

std::string CTempDir::Internal(std::string_view relative) const {
    return relative.empty() ? m_internal : m_internal + "\\" + std::string(relative);
}

void CTempDir::WriteFile(std::string_view relativeNative, std::string_view bytes) const {
    const stdfs::path p = Native(relativeNative);
    std::error_code ec;
    stdfs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void CTempDir::MakeFolder(std::string_view relativeNative) const {
    std::error_code ec;
    stdfs::create_directories(Native(relativeNative), ec);
}

std::string CTempDir::ReadFile(std::string_view relativeNative) const {
    std::ifstream in(Native(relativeNative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CTempDir::Exists(std::string_view relativeNative) const {
    std::error_code ec;
    return stdfs::exists(stdfs::symlink_status(Native(relativeNative), ec));
}

std::vector<std::string> CTempDir::Names(std::string_view relativeNative) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(Native(relativeNative), ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

CFileSizeLimit::CFileSizeLimit(unsigned long long bytes) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    m_oldSoft = old.rlim_cur;
    m_oldHard = old.rlim_max;
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

CFileSizeLimit::~CFileSizeLimit() {
    rlimit old{};
    old.rlim_cur = m_oldSoft;
    old.rlim_max = m_oldHard;
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}

CScopedEnv::CScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (old) m_old = old;
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

CScopedEnv::~CScopedEnv() {
    if (m_had) {
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace testsupport
