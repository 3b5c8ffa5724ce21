#pragma once
// A store that keeps what a crash would leave: every commit (a write outside a group, or the end of the
// outermost group) appends the committed values to Commits(). Between two entries of Commits() nothing
// could have survived a crash, so each entry is a state the player could find after one.
#include <map>
#include <string>
#include <vector>

#include "platform/services/KeyValueStore.h"

namespace cellkeep::test {

class CommitRecordingStore : public platform::KeyValueStore {
public:
    using Values = std::map<std::string, int32_t>;

    explicit CommitRecordingStore(Values initial = {}) : current(initial), committed(initial) {}

    int32_t Read(const std::string& key, int32_t defaultValue) const override {
        auto it = current.find(key);
        return it != current.end() ? it->second : defaultValue;
    }
    void Write(const std::string& key, int32_t value) override {
        current[key] = value;
        if (depth == 0) {
            Commit();
        }
    }
    void Save() override {}
    bool Contains(const std::string& key) const override { return current.count(key) != 0; }
    void BeginGroup() override { ++depth; }
    void EndGroup() override {
        if (--depth == 0) {
            Commit();
        }
    }

    const std::vector<Values>& Commits() const { return commits; }
    int32_t Committed(const Values& values, const std::string& key, int32_t defaultValue) const {
        auto it = values.find(key);
        return it != values.end() ? it->second : defaultValue;
    }

private:
    void Commit() {
        if (current != committed) {
            committed = current;
            commits.push_back(committed);
        }
    }

    Values current;
    Values committed;
    std::vector<Values> commits;
    int depth = 0;
};

} // namespace cellkeep::test
