/*
 * Takes and tests a named activity as an exclusive use of a reserved table name in a folder's lock
 * registry, so the activity lasts exactly as long as the session that holds it.
 */
#include "platform/db/activity_lock.h"

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/internal/lock_registry.h"

namespace {

// Activities are table uses under a name no table file can have.
QString registryName(const QString& activity) { return QStringLiteral("*ACTIVITY:") + activity.toUpper(); }

}  // namespace

struct TActivityLock::Impl {
  QString databaseName, name;
  std::shared_ptr<dbi::LockRegistry> reg;
};

TActivityLock::TActivityLock(const QString& databaseName, const QString& activity) : d_(std::make_unique<Impl>()) {
  d_->databaseName = databaseName;
  d_->name = registryName(activity);
}

TActivityLock::~TActivityLock() { Release(); }

bool TActivityLock::TryAcquire(QString* holder) {
  if (held_) return true;
  // The registry is made on first use and then kept. A null one means no registry exists here, and
  // the activity counts as held with nothing locked.
  if (!d_->reg) d_->reg = dbi::LockRegistry::forFolder(Session.ResolveDirectory(d_->databaseName), true, d_->name);
  if (d_->reg) {
    try {
      d_->reg->openTable(d_->name, /*exclusive=*/true);
    } catch (const EDBEngineError& e) {
      // A registry that stays busy is no answer: the caller hears so.
      if (e.ErrorCode() != DBIERR_FILEBUSY || dbi::isRegistryBusyError(e)) throw;
      if (holder) d_->reg->usedByOther(d_->name, holder);
      return false;
    }
  }
  held_ = true;
  return true;
}

void TActivityLock::Release() {
  if (!held_) return;
  held_ = false;
  if (d_->reg) d_->reg->closeTable(d_->name);
}

bool TActivityLock::HeldElsewhere(const QString& databaseName, const QString& activity, QString* user) {
  // With create=false, asking never makes a registry, and no registry means nobody holds the
  // activity.
  auto reg = dbi::LockRegistry::forFolder(Session.ResolveDirectory(databaseName), /*create=*/false,
                                          registryName(activity));
  return reg && reg->usedByOther(registryName(activity), user);
}
