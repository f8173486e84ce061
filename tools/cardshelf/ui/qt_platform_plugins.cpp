// The platform plugins Qt can load, found where Qt looks for them and read from each
// plugin's own declaration (its metadata), without loading any.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include "platform/program_file.h"
#include "ui/display_environment.h"

namespace kv::ui {
namespace {

// The interface that Qt's platform plugins declare.
constexpr const char* kPlatformPluginInterface = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

// Adds the names a plugin declares, when it is a platform plugin.
void AddNames(const QJsonObject& metaData, PlatformPlugins& plugins) {
  if (metaData.value(QStringLiteral("IID")).toString() != QLatin1String(kPlatformPluginInterface)) return;
  const QJsonArray keys = metaData.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
  for (const QJsonValue& key : keys) {
    if (const QString name = key.toString().toLower(); !name.isEmpty()) plugins.insert(name.toStdString());
  }
}

// Adds the platform plugins among the files of `folder`.
void AddFolder(const QString& folder, PlatformPlugins& plugins) {
  if (folder.isEmpty()) return;
  const QDir dir(folder);
  for (const QString& file : dir.entryList(QDir::Files | QDir::Readable)) {
    AddNames(QPluginLoader(dir.absoluteFilePath(file)).metaData(), plugins);
  }
}

}  // namespace

PlatformPlugins QtPlatformPlugins(const EnvironmentLookup& environment, const ToolkitDisplayOptions& options) {
  PlatformPlugins plugins;
  for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins()) AddNames(plugin.metaData(), plugins);

  const char* direct = environment("QT_QPA_PLATFORM_PLUGIN_PATH");
  AddFolder(!options.pluginPath.empty() ? QString::fromStdString(options.pluginPath) : QString::fromLocal8Bit(direct),
            plugins);

  QStringList pluginFolders;
  const char* pluginPath = environment("QT_PLUGIN_PATH");
  if (pluginPath != nullptr) pluginFolders = QString::fromLocal8Bit(pluginPath).split(QDir::listSeparator());
  pluginFolders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
  if (const std::filesystem::path program = platform::RunningProgramFile(); !program.empty())
    pluginFolders.append(QString::fromStdString(program.parent_path().string()));
  for (const QString& folder : pluginFolders) {
    if (!folder.isEmpty()) AddFolder(folder + QStringLiteral("/platforms"), plugins);
  }
  return plugins;
}

}  // namespace kv::ui
