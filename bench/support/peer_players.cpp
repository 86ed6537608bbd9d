// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/peer_players.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include "tests/support/session_bus_daemon.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int kAskBoundMs = 5000;
constexpr int kPollMs = 100;

// A home folder of the player's own: nothing of the user's configuration or of another run.
class PrivateHome {
 public:
  PrivateHome() {
    for (const char* sub : {"config", "data", "cache", "run"}) {
      QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
    }
    // The runtime folder must be the user's alone.
    QFile::setPermissions(path("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  bool valid() const { return dir_.isValid(); }
  QString path(const char* sub = nullptr) const {
    return sub == nullptr ? dir_.path() : dir_.filePath(QString::fromLatin1(sub));
  }
  void applyTo(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("HOME"), path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
  }

 private:
  QTemporaryDir dir_;
};

// What `program arguments` prints, or nothing when it fails or does not answer in time.
std::optional<QString> ask(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& env) {
  ChildProcess tool;
  tool.setProcessEnvironment(env);
  tool.setStandardErrorFile(QProcess::nullDevice());
  tool.start(program, arguments);
  if (!tool.waitForFinished(kAskBoundMs)) {
    endProcess(tool);
    return std::nullopt;
  }
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

bool waitUntil(const std::function<bool()>& condition, int boundMs = kWaitBoundMs) {
  const QDeadlineTimer deadline(boundMs);
  while (!deadline.hasExpired()) {
    if (condition()) {
      return true;
    }
    QThread::msleep(kPollMs);
  }
  return false;
}

// How a peer tells whether it plays and where it is, in whole seconds.
struct PeerQueries {
  std::function<bool()> playing;
  std::function<std::optional<int>()> position;
};

// `player`, started on `server`, measured once it reports playing; its position is asked before
// and after the span (outside it, so the questions cost the span nothing).
PeerCost measurePlaying(QProcess& player, const XvfbServer& server, int seconds, const PeerQueries& queries) {
  PeerCost result;
  result.installed = true;
  if (!player.waitForStarted(kWaitBoundMs) || !waitUntil(queries.playing)) {
    result.playedText = QStringLiteral("never reported playing");
    endProcess(player);
    return result;
  }
  QThread::msleep(kSettleMs);
  const std::optional<int> before = queries.position();
  result.cost = measureSpan(player, &server, seconds);
  const std::optional<int> after = queries.position();
  endProcess(player);
  if (!before || !after) {
    result.playedText = QStringLiteral("reported no position");
    return result;
  }
  // Whole seconds at both ends, read a moment apart from the span's own ends.
  const int moved = *after - *before;
  const int tolerance = std::max(2, seconds / 7);
  result.played = std::abs(moved - seconds) <= tolerance;
  result.playedText = QStringLiteral("position %1 s -> %2 s").arg(*before).arg(*after);
  return result;
}

// In Audacious's plugin list: the Qt skinned interface instead of the Qt playlist interface, and
// the SDL output as the only output. Returns whether both were found.
bool chooseAudaciousPlugins(const QString& registryPath) {
  QFile registry(registryPath);
  if (!registry.open(QIODevice::ReadOnly)) {
    return false;
  }
  QList<QByteArray> lines = registry.readAll().split('\n');
  registry.close();
  QByteArray plugin;
  bool skinsFound = false;
  bool sdlFound = false;
  for (QByteArray& line : lines) {
    // Each plugin's entry starts with its type and its path.
    const qsizetype blank = line.indexOf(' ');
    if (blank > 0 && line.endsWith(".so")) {
      plugin = line.mid(blank + 1);
      continue;
    }
    if (!line.startsWith("enabled ")) {
      continue;
    }
    if (plugin.contains("/Output/")) {
      const bool sdl = plugin.endsWith("/sdlout.so");
      sdlFound = sdlFound || sdl;
      line = sdl ? "enabled 1" : "enabled 0";
    } else if (plugin.endsWith("/qtui.so")) {
      line = "enabled 0";
    } else if (plugin.endsWith("/skins-qt.so")) {
      line = "enabled 1";
      skinsFound = true;
    }
  }
  if (!registry.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return false;
  }
  registry.write(lines.join('\n'));
  return skinsFound && sdlFound;
}

}  // namespace

PeerCost measureAudacious(const QString& file, int seconds) {
  PeerCost result;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("audacious"));
  const QString audtool = QStandardPaths::findExecutable(QStringLiteral("audtool"));
  if (program.isEmpty()) {
    return result;
  }
  result.installed = true;
  if (audtool.isEmpty()) {
    result.playedText = QStringLiteral("audtool is missing");
    return result;
  }
  PrivateHome home;
  SessionBusDaemon bus;
  XvfbServer server;
  if (!home.valid() || !bus.running() || !server.running()) {
    result.playedText = QStringLiteral("no private home, session bus or X server");
    return result;
  }
  QProcessEnvironment env = environmentFor(&server);
  home.applyTo(env);
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  const auto status = [&] { return ask(audtool, {QStringLiteral("playback-status")}, env); };
  {
    // The first start writes the plugin list; it is told to quit once it answers.
    ChildProcess first;
    first.setProcessEnvironment(env);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(QProcess::nullDevice());
    first.start(program, {QStringLiteral("--qt")});
    waitUntil([&] { return status().has_value(); });
    ask(audtool, {QStringLiteral("shutdown")}, env);
    if (!first.waitForFinished(kWaitBoundMs)) {
      endProcess(first);
    }
  }
  if (!chooseAudaciousPlugins(
          QDir(home.path("config")).filePath(QStringLiteral("audacious/plugin-registry")))) {
    result.playedText = QStringLiteral("skins-qt or the SDL output not in its plugin list");
    return result;
  }
  ChildProcess player;
  player.setProcessEnvironment(env);
  player.setStandardOutputFile(QProcess::nullDevice());
  player.setStandardErrorFile(QProcess::nullDevice());
  player.start(program, {QStringLiteral("--qt"), file});
  return measurePlaying(player, server, seconds,
                        {[&] { return status() == QStringLiteral("playing"); },
                         [&]() -> std::optional<int> {
                           const std::optional<QString> said =
                               ask(audtool, {QStringLiteral("current-song-output-length-seconds")}, env);
                           bool ok = false;
                           const int position = said ? said->toInt(&ok) : 0;
                           return ok ? std::optional<int>(position) : std::nullopt;
                         }});
}

PeerCost measureQmmp(const QString& file, int seconds) {
  PeerCost result;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("qmmp"));
  if (program.isEmpty()) {
    return result;
  }
  result.installed = true;
  PrivateHome home;
  XvfbServer server;
  if (!home.valid() || !server.running()) {
    result.playedText = QStringLiteral("no private home or X server");
    return result;
  }
  // Its settings file, with the skinned interface and the null output chosen.
  QDir(home.path()).mkpath(QStringLiteral(".qmmp"));
  QFile settings(QDir(home.path()).filePath(QStringLiteral(".qmmp/qmmprc")));
  if (!settings.open(QIODevice::WriteOnly) ||
      settings.write("[Output]\ncurrent_plugin=null\n\n[Ui]\ncurrent_plugin=skinned\n") < 0) {
    result.playedText = QStringLiteral("its settings could not be written");
    return result;
  }
  settings.close();
  QProcessEnvironment env = environmentFor(&server);
  home.applyTo(env);
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  // --no-start: a question never starts a player of its own.
  const auto status = [&] {
    return ask(program, {QStringLiteral("--no-start"), QStringLiteral("--status")}, env).value_or(QString());
  };
  {
    // The first start scans its plugins into its settings; it is told to quit once it answers.
    ChildProcess first;
    first.setProcessEnvironment(env);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(QProcess::nullDevice());
    first.start(program, {});
    waitUntil([&] { return !status().isEmpty(); });
    ask(program, {QStringLiteral("--no-start"), QStringLiteral("--quit")}, env);
    if (!first.waitForFinished(kWaitBoundMs)) {
      endProcess(first);
    }
  }
  ChildProcess player;
  player.setProcessEnvironment(env);
  player.setStandardOutputFile(QProcess::nullDevice());
  player.setStandardErrorFile(QProcess::nullDevice());
  player.start(program, {file});
  // "[playing] =#---- 0:02/0:40" on its first line.
  static const QRegularExpression positionPattern(QStringLiteral(R"(^\[playing\].*?(\d+):(\d\d)/)"));
  return measurePlaying(player, server, seconds,
                        {[&] { return status().startsWith(QStringLiteral("[playing]")); },
                         [&]() -> std::optional<int> {
                           const QRegularExpressionMatch match = positionPattern.match(status());
                           if (!match.hasMatch()) {
                             return std::nullopt;
                           }
                           return match.captured(1).toInt() * 60 + match.captured(2).toInt();
                         }});
}
