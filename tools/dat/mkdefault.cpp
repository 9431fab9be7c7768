// Build step: turns the human-readable default image into the default tuning
// data file with our own encoder.
#include <fstream>
#include <iostream>
#include <sstream>

#include "image_text.h"
#include "storage/data_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: corvane-mkdefault IMAGE.txt OUT.dat\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "corvane-mkdefault: " << argv[1] << ": cannot be read\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    corvane::TuningImage image;
    std::string error;
    if (!corvane::ParseImageText(text.str(), image, error)) {
        std::cerr << "corvane-mkdefault: " << argv[1] << ": " << error << "\n";
        return 2;
    }
    const auto saved = corvane::SaveTuningFile(argv[2], image);
    if (!saved.ok) {
        std::cerr << "corvane-mkdefault: " << saved.error << "\n";
        return 2;
    }
    return 0;
}
