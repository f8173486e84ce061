// A platform plugin of the tests, found where Qt looks for plugins: it declares the names
// of test_platform_plugin.json and nothing more (Qt cannot make a platform of it).
#include <QObject>

class KvTestPlatformPlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                    "test_platform_plugin.json")
};

#include "test_platform_plugin.moc"
