/*
 * Connects clipboard pictures to a text recognition engine. request() turns the image data and an
 * OCR configuration into an engine request. recognizeText() builds one from the fixed
 * configuration or the current settings and hands it to engine_. text() turns the engine's outcome
 * into one string, logging any failure and yielding empty text for it.
 */
#include "capture/ClipboardImageTextRecognizer.h"

#include "base/Logger.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

namespace {
constexpr const char* kLogCategory = "ClipboardOCR";
}

TextRecognitionRequest ClipboardImageTextRecognizer::request(Data imageData,
                                                             const ClipboardOCRConfiguration& configuration,
                                                             TextRecognitionLevel level) {
    // The fields are image data, an empty language list, automatic detection off, and the given
    // level.
    TextRecognitionRequest request{std::move(imageData), {}, false, level};
    if (configuration.languageMode == ClipboardOCRLanguageMode::automatic) {
        request.automaticLanguageDetection = true;
    } else {
        // A specified mode sends exactly one language, as its raw value.
        request.languages.emplace_back(rawValue(configuration.specifiedLanguage));
    }
    return request;
}

std::string ClipboardImageTextRecognizer::text(const TextRecognitionOutcome& outcome) {
    if (outcome.error) {
        switch (outcome.error->kind) {
            case ImageTextRecognitionError::Kind::imageConversion:
                Logger::error("Failed to convert image data for OCR", kLogCategory);
                break;
            case ImageTextRecognitionError::Kind::request:
                Logger::error("Failed to perform OCR request: " + outcome.error->description, kLogCategory);
                break;
            case ImageTextRecognitionError::Kind::recognition:
                Logger::error("OCR recognition error: " + outcome.error->description, kLogCategory);
                break;
            case ImageTextRecognitionError::Kind::cancelled:
                // A stop, not a failure: whoever asked keeps the picture for later.
                break;
        }
        // Every error, including a cancel, yields an empty string, the same as an image with no
        // lines found.
        return {};
    }
    std::string joined;
    for (std::size_t i = 0; i < outcome.lines.size(); ++i) {
        // Lines are joined by newlines with none trailing: ["a", "b"] gives "a\nb", and no lines
        // give "".
        if (i > 0) joined.push_back('\n');
        joined += outcome.lines[i];
    }
    return joined;
}

void ClipboardImageTextRecognizer::recognizeText(Data imageData,
                                                 std::function<void(std::string)> completion) {
    const ClipboardOCRConfiguration configuration =
        fixedConfiguration_ ? *fixedConfiguration_ : clipboardOCRConfiguration(userDefaults_);
    // The completion is moved into the engine's callback and receives text(outcome), so it gets an
    // empty string on any error.
    engine_.recognizeText(
        request(std::move(imageData), configuration, recognitionLevel_),
        [completion = std::move(completion)](TextRecognitionOutcome outcome) { completion(text(outcome)); });
}

}  // namespace quorvane
