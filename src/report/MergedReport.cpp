/*
 * Joins the recorded reports of several targets into one list of files, so that what targets share
 * appears once, with a mask of the targets that gave it. MergeReports lines up the files by name
 * and inner name in a TListMerge and collects the sources of each. A second TListMerge then joins
 * their diagnostics, and a plain search joins failures and replacement notes. The result points
 * into the recorded reports, so these must outlive it and stay in place. TargetNames and
 * TargetSuffix turn a mask back into text.
 */
#include "report/MergedReport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace {

// Lists of several targets merged into one (see MergedReport.h): a linked
// list of nodes in report order, each with the targets it stands for.
template <typename TItem, typename TKey, typename THash>
class TListMerge {
 public:
  // `keyOf` gives an item's key; `before(merged, item)` whether an item of
  // earlier lists only goes before an item of a later list that follows the
  // same item of its own list.
  TListMerge(std::function<TKey(const TItem&)> keyOf, std::function<bool(const TItem&, const TItem&)> before)
      : KeyOf_(std::move(keyOf)), Before_(std::move(before)) {}

  // Merges one target's list; answers, for each of its items, its node.
  std::vector<std::size_t> Add(unsigned target, const std::vector<TItem>& list) {
    // Marks the nodes of this call: a node whose Step equals Step_ is in the current list, and one
    // with a lower Step comes from earlier lists only.
    ++Step_;
    // The nodes of each key, in order.
    std::unordered_map<TKey, std::vector<std::size_t>, THash> nodesOf;
    for (std::size_t node = Head_; node != None; node = Nodes_[node].Next) nodesOf[KeyOf_(*Nodes_[node].Item)].push_back(node);
    // First the items the list shares: they are where its other items go.
    std::unordered_map<TKey, std::size_t, THash> taken;
    std::vector<std::size_t> placed(list.size(), None);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const TKey key = KeyOf_(list[i]);
      auto nodes = nodesOf.find(key);
      // The number of this key's nodes already used, 0 at first, so equal items pair off in order.
      // With two nodes and three such items, the first two match and the third gets a node of its
      // own below.
      std::size_t& k = taken[key];
      if (nodes == nodesOf.end() || k >= nodes->second.size()) continue;
      placed[i] = nodes->second[k++];
      Nodes_[placed[i]].Targets |= TargetBit(target);
      Nodes_[placed[i]].Step = Step_;
    }
    std::size_t previous = None;
    // `previous` is the node of the item before, None at the start of the list. Matched nodes are
    // never moved, so where two lists disagree on order, the earlier one wins.
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (placed[i] != None) {
        previous = placed[i];
        continue;
      }
      std::size_t after = previous;
      std::size_t next = after == None ? Head_ : Nodes_[after].Next;
      while (next != None && Nodes_[next].Step != Step_ && Before_(*Nodes_[next].Item, list[i])) {
        after = next;
        next = Nodes_[next].Next;
      }
      // push_back may move the nodes, so links are indices and the predecessor is looked up again
      // afterwards. The node keeps the item's address, so the list must outlive the merge.
      Nodes_.push_back({&list[i], TargetBit(target), next, Step_});
      placed[i] = Nodes_.size() - 1;
      (after == None ? Head_ : Nodes_[after].Next) = placed[i];
      previous = placed[i];
    }
    // No entry is None any more: the second pass gave a node to each item the first left
    // unmatched.
    return placed;
  }

  // The nodes in report order.
  std::vector<std::size_t> Order() const {
    std::vector<std::size_t> order;
    order.reserve(Nodes_.size());
    for (std::size_t node = Head_; node != None; node = Nodes_[node].Next) order.push_back(node);
    return order;
  }
  const TItem& Item(std::size_t node) const { return *Nodes_[node].Item; }
  TTargetMask Targets(std::size_t node) const { return Nodes_[node].Targets; }

 private:
  static constexpr std::size_t None = SIZE_MAX;
  struct TNode {
    // The item of the first list that had it; equal items of later lists only add their target.
    const TItem* Item;
    TTargetMask Targets;
    std::size_t Next;
    std::uint64_t Step;  // the last Add that placed or matched it
  };
  std::function<TKey(const TItem&)> KeyOf_;
  std::function<bool(const TItem&, const TItem&)> Before_;
  std::vector<TNode> Nodes_;
  std::size_t Head_ = None;
  std::uint64_t Step_ = 0;
};

// The result depends on the order of the values, so a hash must combine its fields in one fixed
// order.
std::size_t Combine(std::size_t seed, std::size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

struct TFileKey {
  std::string_view Name, InnerName;
  bool operator==(const TFileKey&) const = default;
};
struct TFileKeyHash {
  std::size_t operator()(const TFileKey& key) const {
    return Combine(std::hash<std::string_view>{}(key.Name), std::hash<std::string_view>{}(key.InnerName));
  }
};

// The end of the range and the suggestion are not compared: diagnostics that differ only there
// become one, shown as the first target recorded it.
struct TDiagnosticKey {
  std::uint64_t Line, Column;
  TErrorKind Kind;
  TSeverity Severity;
  std::string_view Message;
  bool operator==(const TDiagnosticKey&) const = default;
};
struct TDiagnosticKeyHash {
  std::size_t operator()(const TDiagnosticKey& key) const {
    std::size_t hash = std::hash<std::string_view>{}(key.Message);
    hash = Combine(hash, key.Line);
    hash = Combine(hash, key.Column);
    // The shift leaves the low eight bits to the severity: kind 3 with severity 1 gives 769.
    return Combine(hash, static_cast<std::size_t>(key.Kind) << 8 | static_cast<std::size_t>(key.Severity));
  }
};

bool StartsBefore(const TRecordedDiagnostic& a, const TRecordedDiagnostic& b) {
  const TTextPosition& x = a.Range.Start;
  const TTextPosition& y = b.Range.Start;
  // `<=` on the column puts a diagnostic already merged before a new one at the same place.
  return x.Line != y.Line ? x.Line < y.Line : x.Column <= y.Column;
}

void MergeDiagnostics(TMergedFile& merged) {
  TListMerge<TRecordedDiagnostic, TDiagnosticKey, TDiagnosticKeyHash> merge(
      [](const TRecordedDiagnostic& d) {
        return TDiagnosticKey{d.Range.Start.Line, d.Range.Start.Column, d.Kind, d.Severity, d.Message};
      },
      StartsBefore);
  // Only pointers to the recorded diagnostics leave this function, so `merge` itself may end with
  // it.
  for (const auto& [target, file] : merged.Sources) merge.Add(target, file->Diagnostics);
  for (std::size_t node : merge.Order()) {
    merged.Diagnostics.push_back({&merge.Item(node), merge.Targets(node)});
    // Counted after merging, so a warning shared by three targets counts once.
    if (merge.Item(node).Severity == TSeverity::Warning) ++merged.Warnings;
  }
}

// Failures and notes of the same text, once each, in the order of the
// targets that first give them.
void MergeFailuresAndNotes(TMergedFile& merged) {
  for (const auto& source : merged.Sources) {
    const unsigned target = source.first;
    const TRecordedFile* file = source.second;
    if (file->Failure) {
      const TRecordedFailure& failure = *file->Failure;
      // Kind, message and line must all agree; the same failure at another line stays a separate
      // entry.
      auto same = [&](const TMergedFailure& m) {
        return m.Failure->Kind == failure.Kind && m.Failure->Message == failure.Message && m.Failure->Line == failure.Line;
      };
      auto found = std::find_if(merged.Failures.begin(), merged.Failures.end(), same);
      if (found == merged.Failures.end())
        merged.Failures.push_back({&failure, TargetBit(target)});
      else
        found->Targets |= TargetBit(target);
    }
    if (!file->Replaces.empty()) {
      auto found = std::find_if(merged.Replacements.begin(), merged.Replacements.end(),
                                [&](const TMergedReplacement& m) { return m.Replaces == file->Replaces; });
      if (found == merged.Replacements.end())
        merged.Replacements.push_back({file->Replaces, TargetBit(target)});
      else
        found->Targets |= TargetBit(target);
    }
  }
}

}  // namespace

TFileReport TMergedFile::Summary() const {
  TFileReport report;
  report.Name = Name;
  report.InnerName = InnerName;
  report.Lines = Lines;
  report.Warnings = Warnings;
  // A report counts one failure; the others count as diagnostics that are
  // errors, so that Errors() counts every line.
  static const TCheckFailure Failed{};
  // Two failures and five diagnostics give 5 + 1 = 6 diagnostics and one failure. The report holds
  // only a pointer to the failure, hence the static object, which outlives this call.
  report.Diagnostics = Diagnostics.size() + (Failures.empty() ? 0 : Failures.size() - 1);
  report.Failure = Failures.empty() ? nullptr : &Failed;
  return report;
}

std::vector<TMergedFile> MergeReports(const std::vector<TTargetReport>& reports, TTargetMask everyone) {
  // Always answering true puts a new file after the files only earlier targets have at that spot:
  // lists a, b and a, c merge to a, b, c.
  TListMerge<TRecordedFile, TFileKey, TFileKeyHash> merge(
      [](const TRecordedFile& file) { return TFileKey{file.Name, file.InnerName}; },
      [](const TRecordedFile&, const TRecordedFile&) { return true; });
  // Indexed by node number, which is the order of creation and not the report order. A name
  // repeated within one list gets separate nodes, so a single Add gives a node at most one source.
  std::vector<std::vector<std::pair<unsigned, const TRecordedFile*>>> sources;
  for (const TTargetReport& report : reports) {
    const std::vector<std::size_t> nodes = merge.Add(report.Target, *report.Files);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i] >= sources.size()) sources.resize(nodes[i] + 1);
      sources[nodes[i]].emplace_back(report.Target, &(*report.Files)[i]);
    }
  }
  std::vector<TMergedFile> files;
  for (std::size_t node : merge.Order()) {
    TMergedFile merged;
    const TRecordedFile& first = merge.Item(node);
    merged.Name = first.Name;
    merged.InnerName = first.InnerName;
    merged.Everyone = everyone;
    merged.Targets = merge.Targets(node);
    merged.Sources = std::move(sources[node]);
    // There is a first source, since each node came out of an Add and was given one above. Its
    // line count stands if the file failed for all its targets.
    merged.Lines = merged.Sources.front().second->Lines;
    merged.Failed = true;
    for (const auto& [target, file] : merged.Sources) {
      if (!merged.Map && file->Map) merged.Map = &*file->Map;
      if (merged.Note.empty()) merged.Note = file->Note;
      // The first source without a failure clears Failed and sets Lines; later ones change
      // neither. If target 0 failed and target 1 read 120 lines, the file has 120 lines and has
      // not failed.
      if (file->Failure || !merged.Failed) continue;
      merged.Failed = false;
      merged.Lines = file->Lines;
    }
    MergeDiagnostics(merged);
    MergeFailuresAndNotes(merged);
    files.push_back(std::move(merged));
  }
  return files;
}

std::string TargetNames(const std::vector<std::string>& names, TTargetMask targets, std::string_view separator) {
  std::string list;
  // Names follow the target numbers: targets 0 and 2 of a, b, c with the separator ", " give "a,
  // c". Bits past the last name are ignored.
  for (unsigned target = 0; target < names.size() && target < MaxTargets; ++target) {
    if (!(targets & TargetBit(target))) continue;
    if (!list.empty()) list += separator;
    list += names[target];
  }
  return list;
}

std::string TargetSuffix(const TLanguage& language, const std::vector<std::string>& names, const TMergedFile& file,
                         TTargetMask targets) {
  // Measured against the file's own targets, so a file that only some targets have gets no suffix
  // on lines they all share.
  if (file.AllTargets(targets)) return {};
  return FillText(language, txTargetSuffix, {{"targets", TargetNames(names, targets)}});
}
