// corvane-dat: the command-line companion for tuning data files.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <array>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "history_cmd.h"
#include "dat_load.h"
#include "report.h"
#include "storage/data_file.h"
#include "storage/own_files.h"
#include "storage/program_folder.h"
#include "storage/value_table.h"

namespace {

using corvane::ByteArray;

constexpr int kExitOk = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitBad = 2;

const char* kUsage =
    "usage: corvane-dat show FILE.dat...\n"
    "       corvane-dat diff A.dat B.dat...   (A against each other; exit 0 equal, 1 different)\n"
    "       corvane-dat export [--json] FILE.dat...   (one CSV row or JSON line a value)\n"
    "       corvane-dat unpack FILE.dat > image.bin\n"
    "       corvane-dat pack < image.bin > FILE.dat\n"
    "       corvane-dat report [--page A4|Letter] [--language en|zh] FILE.dat OUT.pdf\n"
    "       corvane-dat encode < in > out\n"
    "       corvane-dat decode < in > out\n"
    "       corvane-dat history [--db RECORDS] list\n"
    "       corvane-dat history [--db RECORDS] stats [--csv | --json] [--shifts HOURS]\n"
    "         (HOURS: the local hours the shifts begin, default 6,14,22)\n"
    "       corvane-dat history [--db RECORDS] rejudge --targets FILE   (pass and fail per point,\n"
    "         as judged and under the limits of FILE)\n"
    "       corvane-dat history [--db RECORDS] export ID FILE.dat\n"
    "       corvane-dat history [--db RECORDS] diff ID FILE.dat   (exit 0 equal, 1 different)\n"
    "         RECORDS: a records file, or postgresql://USER@HOST:PORT/DATABASE\n"
    "       corvane-dat serve [--db RECORDS] [--listen ADDRESS:PORT]\n"
    "         (the line's web page, read-only; default 127.0.0.1:8080)\n"
    "       corvane-dat --help | --version\n";

int bad(const std::string& what) {
    std::cerr << "corvane-dat: " << what << "\n";
    return kExitBad;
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

// Standard output in large writes, for commands that go through many files.
class Output {
public:
    ~Output() { flush(); }
    std::string& text() { return m_text; }
    // False (after saying so) once standard output cannot be written.
    bool maybeFlush() { return m_text.size() < kChunk || flush(); }
    bool flush() {
        if (m_failed) return false;
        if (!m_text.empty() && writeStdout(m_text) != kExitOk) m_failed = true;
        m_text.clear();
        return !m_failed;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    std::string m_text;
    bool m_failed = false;
};

// show: every file in turn; a bad one is reported and the rest still shown.
int runShow(const std::vector<std::string>& files) {
    Output out;
    int rc = kExitOk;
    for (std::size_t i = 0; i < files.size(); ++i) {
        corvane::TuningImage image;
        std::string problem;
        if (!corvane::LoadDatFile(files[i], image, problem)) {
            if (!out.flush()) return kExitBad;  // keep the message beside its place
            rc = bad(problem);
            continue;
        }
        if (!out.text().empty() || i > 0) out.text() += "\n";
        out.text() += "File: " + files[i] + "\n" + corvane::FormatShow(image);
        if (!out.maybeFlush()) return kExitBad;
    }
    return out.flush() ? rc : kExitBad;
}

// diff: the first file against each of the others. With more than one other
// file, each that differs is headed with its name.
int runDiff(const std::vector<std::string>& files) {
    corvane::TuningImage first;
    std::string problem;
    if (!corvane::LoadDatFile(files[0], first, problem)) return bad(problem);
    Output out;
    bool differ = false;
    bool anyBad = false;
    for (std::size_t i = 1; i < files.size(); ++i) {
        corvane::TuningImage other;
        if (!corvane::LoadDatFile(files[i], other, problem)) {
            if (!out.flush()) return kExitBad;
            anyBad = true;
            bad(problem);
            continue;
        }
        const std::string text = corvane::FormatDiff(first, other);
        if (text.empty()) continue;
        differ = true;
        if (files.size() > 2) out.text() += "File: " + files[i] + " (against " + files[0] + ")\n";
        out.text() += text;
        if (!out.maybeFlush()) return kExitBad;
    }
    if (!out.flush()) return kExitBad;
    return anyBad ? kExitBad : differ ? kExitDiffer : kExitOk;
}

// The columns of `export`, in their order: the CSV header's names and the JSON keys.
constexpr std::array<std::string_view, 6> kExportColumns{"file",  "serial", "group",
                                                         "point", "label",  "value"};

// Appends the cell of `column` to an export row: its separator (and in JSON
// its key), then `text` quoted as the form quotes it, or as it is when it is
// a number.
void appendExportCell(std::string& o, bool json, std::size_t column, std::string_view text,
                      bool number = false) {
    if (json) {
        o += column == 0 ? "{\"" : ",\"";
        o += kExportColumns[column];
        o += "\":";
    } else if (column > 0) {
        o += ',';
    }
    if (number) {
        o += text;
    } else if (json) {
        corvane::AppendJsonString(o, text);
    } else {
        corvane::AppendCsvField(o, text);
    }
}

// export: one row per file and value (every editor value and value box, as the
// window's Export names them), for any number of files in the order given; CSV
// with a header line, or one JSON object a line.
int runExport(const std::vector<std::string>& args) {
    bool json = false;
    std::size_t first = 0;
    while (first < args.size() && args[first] == "--json") {
        json = true;
        ++first;
    }
    const bool optionsEnded = first < args.size() && args[first] == "--";
    if (optionsEnded) ++first;  // file names from here on, even ones that start with --
    const std::vector<std::string> files(args.begin() + static_cast<std::ptrdiff_t>(first),
                                         args.end());
    if (files.empty() || (!optionsEnded && files.front().starts_with("--"))) {
        std::cerr << kUsage;
        return kExitBad;
    }
    Output out;
    // The CSV header goes before the first file that loads: with no good file
    // at all, nothing is written to standard output.
    bool headed = json;
    int rc = kExitOk;
    for (const std::string& path : files) {
        corvane::TuningImage image;
        std::string problem;
        if (!corvane::LoadDatFile(path, image, problem)) {
            if (!out.flush()) return kExitBad;
            rc = bad(problem);
            continue;
        }
        if (!headed) {
            for (std::size_t c = 0; c < kExportColumns.size(); ++c) {
                if (c > 0) out.text() += ',';
                out.text() += kExportColumns[c];
            }
            out.text() += '\n';
        }
        headed = true;
        // What every row of the file starts with.
        const std::string serial = corvane::InfoFieldText(image, corvane::kInfoFields[0]);
        std::string head;
        appendExportCell(head, json, 0, path);
        appendExportCell(head, json, 1, serial);
        std::string& o = out.text();
        for (const corvane::ValueRow& r : corvane::BuildValueTable(image).rows) {
            o += head;
            appendExportCell(o, json, 2, r.slot->group->code);
            appendExportCell(o, json, 3, r.slot->item);
            appendExportCell(o, json, 4, r.label);
            appendExportCell(o, json, 5, std::to_string(r.value), true);
            o += json ? "}\n" : "\n";
        }
        if (!out.maybeFlush()) return kExitBad;
    }
    return out.flush() ? rc : kExitBad;
}

// `report` is a program of its own in the program folder: only it links
// Qt's GUI and what that brings (fonts, X11, OpenGL), which every other
// command would otherwise load at each start. It takes this command line
// as it is.
// `serve` likewise runs corvane-dat-serve, the one program that links Qt's
// network and HTTP server.
int runProgramFor(const char* command, const char* name, char** argv) {
    const std::string program = corvane::ProgramFolder() + "/" + name;
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    return bad(std::string(command) + ": " + program + " cannot be started: " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    corvane::IgnoreFileSizeSignal();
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

    if (cmd == "show" && args.size() >= 2) return runShow({args.begin() + 1, args.end()});
    if (cmd == "diff" && args.size() >= 3) return runDiff({args.begin() + 1, args.end()});
    if (cmd == "export") return runExport({args.begin() + 1, args.end()});
    if (cmd == "report") return runProgramFor("report", "corvane-dat-report", argv);
    if (cmd == "serve") return runProgramFor("serve", "corvane-dat-serve", argv);
    if (cmd == "unpack" && args.size() == 2) {
        corvane::TuningImage image;
        if (!corvane::LoadDatFile(args[1], image, problem)) return bad(problem);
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
