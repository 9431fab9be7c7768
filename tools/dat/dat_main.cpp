// corvane-dat: the command-line companion for tuning data files.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "history_cmd.h"
#include "report.h"
#include "storage/data_file.h"

namespace {

using corvane::ByteArray;

constexpr int kExitOk = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitBad = 2;

const char* kUsage =
    "usage: corvane-dat show FILE.dat\n"
    "       corvane-dat diff A.dat B.dat      (exit 0 equal, 1 different)\n"
    "       corvane-dat unpack FILE.dat > image.bin\n"
    "       corvane-dat pack < image.bin > FILE.dat\n"
    "       corvane-dat encode < in > out\n"
    "       corvane-dat decode < in > out\n"
    "       corvane-dat history [--db PATH] list\n"
    "       corvane-dat history [--db PATH] export ID FILE.dat\n"
    "       corvane-dat history [--db PATH] diff ID FILE.dat   (exit 0 equal, 1 different)\n"
    "       corvane-dat --help | --version\n";

int bad(const std::string& what) {
    std::cerr << "corvane-dat: " << what << "\n";
    return kExitBad;
}

std::string loadProblem(const corvane::LoadResult& r) {
    switch (r.status) {
        case corvane::LoadStatus::Loaded:
            return {};
        case corvane::LoadStatus::CannotRead:
            return "cannot be read: " + r.detail;
        case corvane::LoadStatus::NotDecodable:
            if (!r.detail.empty()) return r.detail;  // too large for a tuning data file
            return "not a tuning data file: the stream does not decode";
        case corvane::LoadStatus::WrongLength:
            return "not a tuning data file: the record is not 225 bytes";
        case corvane::LoadStatus::WrongSignature:
            return "not a tuning data file: wrong signature (expected SLQFEO)";
    }
    return "cannot be loaded";
}

bool load(const std::string& path, corvane::TuningImage& image, std::string& problem) {
    const auto r = corvane::LoadTuningFile(path, corvane::LoadForm::Open);
    if (!r.ok()) {
        problem = path + ": " + loadProblem(r);
        return false;
    }
    image = r.image;
    return true;
}

// Reads all of standard input, but never more than any tuning data file
// holds: an endless input (a device, a pipe that never closes) ends the read
// there instead of filling memory. False with the problem when it fails.
bool readStdin(ByteArray& bytes, std::string& problem) {
    bytes.clear();
    unsigned char buf[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = std::string("standard input: cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(n) > corvane::kMaxDecodedFile) {
            problem = "standard input: too large for a tuning data file";
            return false;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
}

int writeStdout(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size);
        if (n < 0) return bad(std::string("standard output: cannot be written"));
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return kExitOk;
}

int writeStdout(const std::string& text) { return writeStdout(text.data(), text.size()); }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return kExitBad;
    }
    if (args[0] == "-h" || args[0] == "--help") {
        return writeStdout(kUsage);
    }
    if (args[0] == "--version") {
        return writeStdout(std::string("corvane-dat ") + CORVANE_VERSION + "\n");
    }
    const std::string& cmd = args[0];
    std::string problem;
    if (cmd == "history") return corvane::RunHistory({args.begin() + 1, args.end()});

    if (cmd == "show" && args.size() == 2) {
        corvane::TuningImage image;
        if (!load(args[1], image, problem)) return bad(problem);
        return writeStdout("File: " + args[1] + "\n" + corvane::FormatShow(image));
    }
    if (cmd == "diff" && args.size() == 3) {
        corvane::TuningImage a;
        corvane::TuningImage b;
        if (!load(args[1], a, problem) || !load(args[2], b, problem)) return bad(problem);
        const std::string text = corvane::FormatDiff(a, b);
        if (text.empty()) return kExitOk;
        const int rc = writeStdout(text);
        return rc == kExitOk ? kExitDiffer : rc;
    }
    if (cmd == "unpack" && args.size() == 2) {
        corvane::TuningImage image;
        if (!load(args[1], image, problem)) return bad(problem);
        return writeStdout(image.bytes().data(), image.bytes().size());
    }
    if (cmd == "pack" && args.size() == 1) {
        ByteArray in;
        if (!readStdin(in, problem)) return bad(problem);
        if (in.size() != corvane::TuningImage::kSize) {
            return bad("standard input: an image is 209 bytes, got " + std::to_string(in.size()));
        }
        corvane::TuningImage image;
        image.setBytes(in);
        ByteArray out;
        if (!corvane::EncodeTuningFile(image, out)) return bad("the image could not be encoded");
        return writeStdout(out.data(), out.size());
    }
    if ((cmd == "encode" || cmd == "decode") && args.size() == 1) {
        ByteArray data;
        if (!readStdin(data, problem)) return bad(problem);
        if (cmd == "encode") {
            if (!corvane::EliminatorEncode(data)) return bad("standard input: cannot be encoded (more than 255 passes)");
        } else if (!corvane::EliminatorDecode(data)) {
            return bad("standard input: the stream does not decode");
        }
        return writeStdout(data.data(), data.size());
    }
    std::cerr << kUsage;
    return kExitBad;
}
