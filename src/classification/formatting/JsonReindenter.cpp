#include "classification/formatting/JsonReindenter.h"

#include <vector>

namespace quorvane {
namespace {

// Enough for any small document at the deepest nesting allowed.
constexpr std::size_t kAllowance = 4 << 20;

// Lays the document out into `out`, or, without `out`, only counts the bytes it would write: the text is
// first measured, then written into a string of exactly its size, so a 10 MB document never holds a
// half-grown copy of its layout beside the whole one.
class Layout final : public JsonReader::Handler {
public:
    Layout(std::size_t limit, std::string* out) : limit_(limit), out_(out) {}

    std::size_t size() const { return size_; }
    bool exceededLimit() const { return size_ > limit_; }

    void beginObject() override { open('{'); }
    void beginArray() override { open('['); }
    void endObject() override { close('}'); }
    void endArray() override { close(']'); }

    void key(std::string_view raw) override {
        startMember();
        put(raw);
        put(" : ");
    }

    void scalar(std::string_view raw) override {
        startElement();
        put(raw);
    }

private:
    struct Level {
        bool isObject = false;
        std::size_t count = 0;
    };

    void put(std::string_view text) {
        size_ += text.size();
        if (out_) out_->append(text);
    }
    void put(char c) { put(std::string_view(&c, 1)); }
    void indent(std::size_t spaces) {
        size_ += spaces;
        if (out_) out_->append(spaces, ' ');
    }

    // A new line at the current depth, after a comma unless it is the first entry.
    void startMember() {
        Level& level = levels_.back();
        put(level.count == 0 ? "\n" : ",\n");
        ++level.count;
        indent(2 * levels_.size());
    }

    // Object members got their line from key(); array elements need one.
    void startElement() {
        if (!levels_.empty() && !levels_.back().isObject) startMember();
    }

    void open(char bracket) {
        startElement();
        put(bracket);
        levels_.push_back({bracket == '{', 0});
    }

    void close(char bracket) {
        const bool empty = levels_.back().count == 0;
        levels_.pop_back();
        if (!empty) {
            put('\n');
            indent(2 * levels_.size());
        }
        put(bracket);
    }

    std::size_t limit_;
    std::string* out_;
    std::size_t size_ = 0;
    std::vector<Level> levels_;
};

}  // namespace

std::variant<std::string, JsonReader::Error, JsonReindenter::TooLarge> JsonReindenter::reindent(
    std::string_view text) {
    const std::size_t limit = text.size() * kMaxGrowth + kAllowance;
    // The first reading finds syntax faults (reported before the size) and the layout's size.
    Layout measure(limit, nullptr);
    if (auto error = JsonReader::read(text, JsonReader::TopLevel::containerOnly, measure)) return *error;
    if (measure.exceededLimit()) return TooLarge{};
    std::string out;
    out.reserve(measure.size());
    Layout layout(limit, &out);
    JsonReader::read(text, JsonReader::TopLevel::containerOnly, layout);
    return out;
}

}  // namespace quorvane
