/*
 * Runs clipboard search operations asynchronously on queue_ and hands every result to completions
 * on the callback queue. search parses the query with ClipboardSearchQueryParser and chooses a
 * filtered, text-only or no store call. fetchRecent and indexStats go straight to the index store.
 * rebuildIndex passes a classifying converter to the repository, which rebuilds in steps and calls
 * back; the shared lifetime_ flag tells that callback whether the service still exists. Each timed
 * operation is recorded through record into metricsRecorder_.
 */
#include "search/ClipboardSearchService.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/Logger.h"
#include "base/Utf8.h"
#include "classification/ClipboardClassificationSettings.h"
#include "preferences/SettingsAccessors.h"
#include "search/ClipboardSearchQueryParser.h"
#include "search/ClipboardSearchServiceError.h"
#include "searchindex/ClipboardSearchIndexDocument.h"
#include "searchindex/ClipboardSearchQueryText.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"
#include "searchindex/SearchStrings.h"

namespace quorvane {
namespace {

using Kind = ClipboardSearchRuntimeOperationKind;
constexpr std::string_view kLogCategory = "ClipboardSearch";
constexpr double millisecondsPerSecond = 1000.0;
// No document is indexed beyond its first defaultTextCharacterLimit characters, so a longer query finds
// nothing more; cutting it keeps a pasted megabyte from holding the search and index queues for seconds.
constexpr std::size_t kQueryCharacterLimit = 4 * ClipboardSearchIndexConfiguration::defaultTextCharacterLimit;

std::string describe(const std::exception_ptr& error) {
    try {
        // Rethrowing is the only way to read what() from an exception_ptr; anything not derived
        // from std::exception reads as "unknown error".
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown error";
    }
}

// An index still being filled is an expected state, not a fault: its callers answer from the history.
void logReadFailure(const std::string& what, const std::exception_ptr& error) {
    try {
        // The exception is rethrown once here to pick the log level, and again inside describe to
        // get its text.
        std::rethrow_exception(error);
    } catch (const ClipboardSearchIndexBuildingError&) {
        Logger::info(what + describe(error), kLogCategory);
        return;
    } catch (...) {
    }
    Logger::error(what + describe(error), kLogCategory);
}

// For debug lines only, which a release build compiles out.
[[maybe_unused]] std::string describe(const std::vector<ClipboardSearchFilter>& filters) {
    std::vector<std::string> parts;
    for (const auto& filter : filters) {
        parts.push_back("\"" + std::string(rawValue(filter.kind)) + ":" + filter.value + "\"");
    }
    return "[" + search_strings::joined(parts, ", ") + "]";
}

}  // namespace

ClipboardSearchService::ClipboardSearchService(std::shared_ptr<ClipboardHistoryRepositoryProtocol> repository,
                                               std::shared_ptr<ClipboardSearchIndexStoreProtocol> indexStore,
                                               ClipboardSearchIndexConfiguration configuration,
                                               std::shared_ptr<ClipboardClassificationDetecting> classifier,
                                               std::shared_ptr<UserDefaults> userDefaults,
                                               std::shared_ptr<MainQueue> callbackQueue,
                                               std::shared_ptr<const Clock> clock)
    : repository_(std::move(repository)),
      indexStore_(std::move(indexStore)),
      configuration_(configuration),
      classifier_(std::move(classifier)),
      userDefaults_(std::move(userDefaults)),
      callbackQueue_(std::move(callbackQueue)),
      clock_(std::move(clock)),
      metricsRecorder_(clock_) {
    // The index's fills end on its own queue; the panels hear of it on the main queue.
    repository_->setSearchIndexFillEndedHandler(
        [ends = indexFillEnds_, queue = callbackQueue_] { queue->post([ends] { ends->notify(); }); });
}

ClipboardSearchService::~ClipboardSearchService() {
    // Taking the mutex makes the destructor wait for a rebuild callback already running under it;
    // any callback after this sees alive false.
    std::lock_guard lock(lifetime_->mutex);
    lifetime_->alive = false;
}

template <class T>
void ClipboardSearchService::deliver(std::function<void(T)> completion, T value) {
    // The value is moved into the posted closure, so the completion runs on the callback queue
    // with its own copy.
    callbackQueue_->post([completion = std::move(completion), value = std::move(value)]() mutable {
        completion(std::move(value));
    });
}

void ClipboardSearchService::record(Kind kind, Date start, bool failed) {
    // For 0.25 s elapsed, this logs 250 ms and passes 0.25 to the recorder, which works in
    // seconds.
    const double milliseconds = clock_->now().timeIntervalSince(start) * millisecondsPerSecond;
    const auto metrics = metricsRecorder_.record(kind, milliseconds / millisecondsPerSecond, failed);
    ClipboardSearchRuntimeMetricsRecorder::logRuntime(kind, metrics, milliseconds);
}

void ClipboardSearchService::fetchRecent(std::int64_t limit, std::int64_t offset, PageCompletion completion) {
    queue_.async([this, limit, offset, completion = std::move(completion)]() mutable {
        const Date start = clock_->now();
        try {
            // Straight to the store, not through its write queue: reads have their own connection and
            // never wait behind an upsert.
            auto page =
                indexStore_->fetchRecent(std::max<std::int64_t>(limit, 0), std::max<std::int64_t>(offset, 0));
            record(Kind::fetchRecent, start, false);
            deliver(std::move(completion),
                    ClipboardSearchResult<ClipboardSearchPage>::success(std::move(page)));
        } catch (...) {
            auto error = std::current_exception();
            record(Kind::fetchRecent, start, true);
            logReadFailure("Failed to read recent clipboard search index items: ", error);
            deliver(std::move(completion), ClipboardSearchResult<ClipboardSearchPage>::failure(error));
        }
    });
}

void ClipboardSearchService::search(std::string query, std::int64_t limit, std::int64_t offset,
                                    PageCompletion completion) {
    queue_.async(
        [this, query = std::move(query), limit, offset, completion = std::move(completion)]() mutable {
            const Date start = clock_->now();
            if (query.size() > kQueryCharacterLimit)
                query = std::string(characterPrefix(query, kQueryCharacterLimit));
            const auto parsed = ClipboardSearchQueryParser::parse(query, *userDefaults_);
            const auto filters = parsed.effectiveFilters();
            const auto combinedText = search_strings::joined(parsed.textTokens, " ");
            // "hello" gives textOnlySearch, "type:image" gives filtersOnlySearch, and "hello
            // app:x" gives textWithFiltersSearch. An empty query also counts as textOnlySearch.
            const Kind detailKind = filters.empty()        ? Kind::textOnlySearch
                                    : combinedText.empty() ? Kind::filtersOnlySearch
                                                           : Kind::textWithFiltersSearch;
            const ClipboardSearchQueryText queryText(combinedText);
            if constexpr (Logger::debugLinesEnabled) {
                Logger::debug("SearchService.search: input='" + query + "' combinedText='" + combinedText +
                                  "' hasFilters=" + (filters.empty() ? "false" : "true") +
                                  " filters=" + describe(filters),
                              kLogCategory);
            }
            const auto clampedLimit = std::max<std::int64_t>(limit, 0);
            const auto clampedOffset = std::max<std::int64_t>(offset, 0);
            std::exception_ptr error;
            ClipboardSearchPage page;
            try {
                // With no filters and empty normalised text, the store is not called and an empty
                // default page is delivered as success.
                if (!filters.empty()) {
                    Logger::debug("SearchService: calling indexStore.search with filters", kLogCategory);
                    page = indexStore_->search(queryText, filters, clampedLimit, clampedOffset);
                } else if (!queryText.normalizedText.empty()) {
                    Logger::debug("SearchService: calling indexStore.search without filters", kLogCategory);
                    page = indexStore_->search(queryText, {}, clampedLimit, clampedOffset);
                }
            } catch (...) {
                error = std::current_exception();
            }
            // Each search is recorded twice: once under the overall search kind and once under its
            // detail kind, with the same start and outcome.
            for (auto kind : {Kind::search, detailKind}) record(kind, start, error != nullptr);
            if (error) {
                logReadFailure("Clipboard search index query failed: ", error);
                deliver(std::move(completion), ClipboardSearchResult<ClipboardSearchPage>::failure(error));
            } else {
                deliver(std::move(completion),
                        ClipboardSearchResult<ClipboardSearchPage>::success(std::move(page)));
            }
        });
}

void ClipboardSearchService::indexStats(StatsCompletion completion) {
    queue_.async([this, completion = std::move(completion)]() mutable {
        ClipboardSearchIndexStats stats;
        try {
            // On failure, the error is only logged and a default-constructed stats value is
            // delivered, so the completion receives no error.
            stats = indexStore_->syncReturning([&] { return indexStore_->stats(); });
        } catch (...) {
            Logger::error(
                "Failed to read clipboard search index stats: " + describe(std::current_exception()),
                kLogCategory);
            stats = ClipboardSearchIndexStats{};
        }
        deliver(std::move(completion), stats);
    });
}

void ClipboardSearchService::runtimeMetrics(MetricsCompletion completion) {
    queue_.async([this, completion = std::move(completion)]() mutable {
        // The snapshot is taken on queue_, so it runs after any operation queued before this call.
        deliver(std::move(completion), RuntimeMetrics(metricsRecorder_.snapshot()));
    });
}

void ClipboardSearchService::rebuildIndex(RebuildCompletion completion) {
    queue_.async([this, completion = std::move(completion)]() mutable {
        const Date start = clock_->now();
        Logger::info("Starting clipboard search index rebuild", kLogCategory);
        // The pinyin switch as it stands now, not as it stood when the service was built.
        auto configuration = configuration_;
        // Only the pinyin flag is refreshed; every other setting comes from the configuration
        // given at construction.
        configuration.isPinyinIndexEnabled = clipboardSearchPinyinIndexEnabled(*userDefaults_);
        // The history is replaced in the index by the fill's steps on the index queue, so a copy's row goes
        // in between two of them and later writes land on the rebuilt index. Other calls go on meanwhile.
        repository_->rebuildSearchIndexInSteps(
            converter(configuration),
            [this, lifetime = lifetime_, callbackQueue = callbackQueue_, start,
             completion = std::move(completion)](
                ClipboardHistoryRepositoryProtocol::SearchIndexRebuild rebuilt) mutable {
                // The lock is held for the whole callback, so the destructor cannot finish while
                // this code still uses this.
                std::lock_guard lock(lifetime->mutex);
                if (!lifetime->alive) {
                    // When the service is gone, the failure is posted through the captured queue,
                    // because deliver and record would need this.
                    callbackQueue->post([completion = std::move(completion)] {
                        completion(ClipboardSearchResult<ClipboardSearchRebuildResult>::failure(
                            std::make_exception_ptr(ClipboardSearchServiceError())));
                    });
                    return;
                }
                // historyUnreadable is checked before stats, so it wins even if stats were
                // produced.
                if (rebuilt.historyUnreadable) {
                    failRebuild(std::make_exception_ptr(ClipboardSearchServiceError(
                                    ClipboardSearchServiceError::Code::historyUnreadable)),
                                start, std::move(completion));
                } else if (!rebuilt.stats) {
                    failRebuild(rebuilt.error, start, std::move(completion));
                } else {
                    record(Kind::rebuildIndex, start, false);
                    Logger::info("Clipboard search index rebuild completed, documents=" +
                                     std::to_string(rebuilt.stats->documentCount) +
                                     ", grams=" + std::to_string(rebuilt.stats->gramCount),
                                 kLogCategory);
                    deliver(std::move(completion),
                            ClipboardSearchResult<ClipboardSearchRebuildResult>::success(
                                {rebuilt.indexed, *rebuilt.stats}));
                }
            });
    });
}

ClipboardHistoryRepositoryProtocol::SearchIndexConvert ClipboardSearchService::converter(
    const ClipboardSearchIndexConfiguration& configuration) const {
    // Read once for the whole rebuild, not for each of possibly every entry.
    std::set<ClipboardSystemClassification> enabled;
    // Both settings stay empty when there is no classifier, because the converter then never
    // classifies.
    std::vector<ClipboardUserClassificationRule> rules;
    if (classifier_) {
        enabled = ClipboardClassificationSettings::enabledSystemClassifications(*userDefaults_);
        rules = ClipboardClassificationSettings::userRules(*userDefaults_);
    }
    // The new classifications go into the index only; the history keeps what it stored.
    return [classifier = classifier_, configuration, enabled = std::move(enabled),
            rules = std::move(rules)](const ClipboardSearchSourceDocument& source) {
        // Non-text entries, empty text, or a missing classifier yield a document built from the
        // source unchanged.
        if (!classifier || source.contentType != ClipboardContentType::text || source.searchableText.empty())
            return ClipboardSearchIndexDocument::make(source, configuration);
        auto classified = source;
        // The document is rebuilt from a copy whose classification is the classifier's primary
        // result, using the settings read above.
        classified.classification =
            classifier->classify(source.searchableText, enabled, rules).primaryClassification;
        return ClipboardSearchIndexDocument::make(classified, configuration);
    };
}

void ClipboardSearchService::failRebuild(std::exception_ptr error, Date start, RebuildCompletion completion) {
    // Called only from inside the rebuild callback after the alive check, under the lifetime lock.
    record(Kind::rebuildIndex, start, true);
    Logger::error("Clipboard search index rebuild failed: " + describe(error), kLogCategory);
    deliver(std::move(completion), ClipboardSearchResult<ClipboardSearchRebuildResult>::failure(error));
}

}  // namespace quorvane
