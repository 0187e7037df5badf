#include "app/window/path_chooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace tolvaren {

PathChooser::PathChooser(Mode mode, const QString& title, const QString& folder,
                         const QString& file_name, QWidget* parent)
    : QDialog(parent), mode_(mode) {
  setWindowTitle(title);
  resize(520, 400);
  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(QDir::rootPath());
  tree_ = new QTreeView(this);
  tree_->setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->header()->hide();
  folder_field_ = new QLineEdit(this);
  folder_field_->setObjectName(QStringLiteral("folderEdit"));
  auto* fields = new QFormLayout();
  fields->addRow(QStringLiteral("文件夹："), folder_field_);
  if (mode_ == Mode::save_file) {
    name_field_ = new QLineEdit(file_name, this);
    name_field_->setObjectName(QStringLiteral("fileNameEdit"));
    fields->addRow(QStringLiteral("文件名："), name_field_);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &PathChooser::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PathChooser::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_, 1);
  layout->addLayout(fields);
  layout->addWidget(buttons);

  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) folder_field_->setText(model_->filePath(current));
          });
  show_folder(QFileInfo(folder).isDir() ? folder : QDir::homePath());
  if (name_field_ != nullptr) {
    name_field_->setFocus();
  } else {
    tree_->setFocus();
  }
}

void PathChooser::show_folder(const QString& folder) {
  const QModelIndex index = model_->index(QDir(folder).absolutePath());
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
  tree_->expand(index);
  folder_field_->setText(QDir(folder).absolutePath());
}

void PathChooser::accept() {
  const QString folder = QDir::cleanPath(folder_field_->text().trimmed());
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    QMessageBox::warning(this, windowTitle(), QStringLiteral("文件夹不存在：") + folder);
    return;
  }
  if (mode_ == Mode::folder) {
    chosen_ = folder;
    QDialog::accept();
    return;
  }
  const QString name = name_field_->text().trimmed();
  // A name, not a path: no folder part, no "." or "..".
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
      name == QLatin1String("..")) {
    QMessageBox::warning(this, windowTitle(), QStringLiteral("请输入文件名。"));
    return;
  }
  const QString path = QDir(folder).filePath(name);
  const QFileInfo existing(path);
  if (existing.exists() || existing.isSymLink()) {
    if (existing.isDir() || existing.isSymLink()) {
      QMessageBox::warning(this, windowTitle(), QStringLiteral("不能保存为：") + path);
      return;
    }
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("%1 已存在。\n要替换它吗？").arg(name)) !=
        QMessageBox::Yes) {
      return;
    }
  }
  chosen_ = path;
  QDialog::accept();
}

}  // namespace tolvaren
