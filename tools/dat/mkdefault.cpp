// Build step: turns the human-readable default image into the default tuning
// data file with our own encoder. Further descriptions after the first change
// the image it describes (the demo radio is the default image with values and
// an identity of its own).
#include <fstream>
#include <iostream>
#include <sstream>

#include "image_text.h"
#include "storage/data_file.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: corvane-mkdefault IMAGE.txt [CHANGES.txt...] OUT.dat\n";
        return 2;
    }
    corvane::TuningImage image;
    for (int i = 1; i + 1 < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::cerr << "corvane-mkdefault: " << argv[i] << ": cannot be read\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (const auto applied = corvane::ApplyImageText(text.str(), image); !applied) {
            std::cerr << "corvane-mkdefault: " << argv[i] << ": " << applied.error() << "\n";
            return 2;
        }
    }
    const auto saved = corvane::SaveTuningFile(argv[argc - 1], image);
    if (!saved.ok) {
        std::cerr << "corvane-mkdefault: " << saved.error << "\n";
        return 2;
    }
    return 0;
}
