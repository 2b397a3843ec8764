/*
 * Serves the three "filemanager" commands by reading the running file store and writing one "file"
 * element per stored file into the reply. Each handler first validates its parameters through the
 * request context and then builds the reply. The handlers that need the store reach it through
 * Store, which turns a missing file store into an InternalError answer instead of a null
 * dereference.
 */
#include "files/FilesModule.h"

#include "files/FileStore.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"

namespace cr {

namespace {
// Sends every StoredFile field that the client's list names as one attribute of a new "file"
// child; Area and Path never leave the server.
void AddFile(ReplyBuilder::Element &list, const StoredFile &f)
{
    list.Child("file")
        .Attr("fileid", f.FileId)
        .Attr("name", f.Name)
        .Attr("size", f.Size)
        .Attr("version", f.Version)
        .Attr("location", f.Location)
        .Attr("filetype", f.FileType)
        .Attr("filetypeid", f.FileTypeId)
        .Attr("contenttypeid", f.ContentTypeId)
        .Attr("sha256", f.Sha256);
}

// Services().Files is empty while the file store is not running, and the BadRequest thrown here
// makes the request fail with InternalError.
FileStore &Store(RequestContext &ctx)
{
    if (!ctx.Services().Files)
        throw BadRequest(result::InternalError, "file store not running");
    return *ctx.Services().Files;
}
} // namespace

std::vector<Migration> FilesModule::Migrations() const
{
    return FileStore::Migrations();
}

void FilesModule::Register(CommandRegistry &registry, ServerServices &services)
{
    registry.Add("filemanager", "fmgetsystemfiles", "filemanager", Access::Public, &GetSystemFiles);
    registry.Add("filemanager", "fmgetprocessfiles", "filemanager", Access::Public, &GetProcessFiles);
    registry.Add("filemanager", "fmgetplayerlogo", "filemanager", Access::Public, &GetPlayerLogo);
}

// Accepts any affiliateid of up to 64 characters and ignores it, so every caller gets the same
// system file list.
void FilesModule::GetSystemFiles(RequestContext &ctx)
{
    (void)ctx.Text("affiliateid", 64, false);
    ReplyBuilder r = ctx.NewReply();
    auto list = r.Command("fmgetsystemfiles", result::Ok);
    for (const StoredFile &f : Store(ctx).SystemFiles())
        AddFile(list, f);
    ctx.Reply(r);
}

void FilesModule::GetProcessFiles(RequestContext &ctx)
{
    // processid must be at least 1, and it is echoed back so the client can match the empty list
    // to its table.
    const std::int32_t process = ctx.Int("processid", 1, INT32_MAX);
    (void)ctx.Text("affiliateid", 64, false);
    // Every table opens the shared table view (a system file), so a table has no files of
    // its own; the empty list tells the client to use the default view.
    ReplyBuilder r = ctx.NewReply();
    r.Command("fmgetprocessfiles", result::Ok).Attr("processid", process);
    ctx.Reply(r);
}

void FilesModule::GetPlayerLogo(RequestContext &ctx)
{
    // A userid of 0 passes validation but always yields an empty list, because the store is asked
    // only for positive ids.
    const std::int32_t user = ctx.Int("userid", 0, INT32_MAX);
    ReplyBuilder r = ctx.NewReply();
    auto list = r.Command("fmgetplayerlogo", result::Ok);
    if (user > 0)
        if (const auto logo = Store(ctx).PlayerLogo(user)) {
            AddFile(list, *logo);
            // Adds userid to the element AddFile has just appended, which is therefore the list's
            // last child.
            list.Node().last_child().append_attribute("userid").set_value(user);
        }
    ctx.Reply(r);
}

} // namespace cr
