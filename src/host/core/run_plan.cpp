#include "host/core/run_plan.h"

#include "host/core/output_files.h"
#include "host/core/standard_streams.h"
#include "host/input/script.h"
#include "host/record/recording.h"

namespace zept::host {
namespace {

// What a replay takes from its recording; a conflicting option is a usage error.
std::string applyRecording(const RecordingHeader& header, Options& options) {
  if (options.speedGiven && options.speedPercent != header.speedPercent) {
    return "--speed " + std::to_string(options.speedPercent) + " differs from the recording's " +
           std::to_string(header.speedPercent);
  }
  if (options.speakerGiven && options.speaker != header.speaker) {
    return "--speaker differs from the recording's";
  }
  options.speedPercent = header.speedPercent;
  options.speaker = header.speaker;
  return {};
}

}  // namespace

bool planRun(const Options& options, RunPlan& plan, std::string& error) {
  plan.options = options;
  if (!options.scriptPath.empty()) {
    ScriptParse loaded = loadScript(options.scriptPath);
    if (!loaded.error.empty()) {
      error = loaded.error;
      return false;
    }
    plan.script = std::move(loaded.script);
  }
  if (!options.replayPath.empty()) {
    RecordingParse loaded = loadRecording(options.replayPath);
    if (!loaded.error.empty()) {
      error = loaded.error;
      return false;
    }
    if (std::string conflict = applyRecording(loaded.recording.header, plan.options);
        !conflict.empty()) {
      error = "zept: " + conflict;
      return false;
    }
    plan.replay = std::move(loaded.recording);
  }
  plan.inputUsedUp = isStandardInput(options.scriptPath) || isStandardInput(options.replayPath);
  if (std::string clash = clashingFiles(plan.options, plan.script); !clash.empty()) {
    error = "zept: " + clash;
    return false;
  }
  // A shot that cannot be written (its folder is missing, say) is the script's fault, found
  // before the run starts and named by its line.
  for (const ScriptAction& shot : scriptShots(plan.script)) {
    OutputFile probe;  // removed at once
    if (std::string reason; !probe.create(shot.argument, reason)) {
      error = plan.script.path + ":" + std::to_string(shot.line) + ": cannot write the shot " +
              shot.argument + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace zept::host
