/* A file replaced by a rename keeps its extended attributes, its ACL among
 * them, and gains none; one it cannot give the new file has it written in
 * place instead. */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output.h"
#include "support/outputs.h"
#include "support/sprite_files.h"

namespace {

const char ACL_ACCESS[] = "system.posix_acl_access";
const char ACL_DEFAULT[] = "system.posix_acl_default";

/* An ACL as the system stores it in its attribute: a version word, then
 * (tag, permissions, id) for each entry, in the system's order of tags. */
struct AclEntry {
    uint16_t tag, perm;
    uint32_t id;
};
enum : uint16_t { USER_OBJ = 1, USER = 2, GROUP_OBJ = 4, MASK = 0x10, OTHER = 0x20 };
const uint32_t NO_ID = 0xFFFFFFFFu;

Bytes acl(const std::vector<AclEntry> &entries)
{
    LeBytes b;
    b.u32(2);
    for (const AclEntry &e : entries)
        b.u16(e.tag).u16(e.perm).u32(e.id);
    return b.bytes;
}

/* User 2002 may write, the owning group only read. */
const Bytes shared_acl = acl({{USER_OBJ, 6, NO_ID},
                              {USER, 6, 2002},
                              {GROUP_OBJ, 4, NO_ID},
                              {MASK, 6, NO_ID},
                              {OTHER, 4, NO_ID}});

/* The attribute's value, or "(none)". */
Bytes attribute(const std::string &path, const char *name)
{
    Bytes value(65536);
    ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0)
        return text("(none)");
    value.resize((size_t)n);
    return value;
}

bool set_attribute(const std::string &path, const char *name, const Bytes &value)
{
    return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

/* Whether uid (in group gid) may open path for writing. */
bool may_write(const std::string &path, uid_t uid, gid_t gid)
{
    int status = as_user(uid, gid, {gid}, [&]() {
        int fd = open(path.c_str(), O_WRONLY);
        _exit(fd >= 0 ? 0 : errno == EACCES ? 1 : 2);
    });
    EXPECT_TRUE(exited_with(status, 0) || exited_with(status, 1)) << status;
    return exited_with(status, 0);
}

TEST(OutputAttributes, AnAclAndUserAttributesAreKept)
{
    ScratchDir dir;
    chmod(dir.path.c_str(), 0755);
    std::string path = dir.file("walk.c16");
    write_bytes(path, text("old bytes"));
    if (!set_attribute(path, "user.origin", text("drawn by hand")))
        GTEST_SKIP() << "no user attributes here: " << strerror(errno);
    if (!set_attribute(path, ACL_ACCESS, shared_acl))
        GTEST_SKIP() << "no ACLs here: " << strerror(errno);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_EQ(before.st_mode & 0777, 0664u); /* the mask shows as the group's */

    ASSERT_EQ(c16_output_write_file(path.c_str(), "new", 3), 0) << strerror(errno);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(read_bytes(path), text("new"));
    EXPECT_EQ(attribute(path, "user.origin"), text("drawn by hand"));
    EXPECT_EQ(attribute(path, ACL_ACCESS), shared_acl);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"walk.c16"});
    if (geteuid() == 0) {
        EXPECT_TRUE(may_write(path, 2002, 2002));
        EXPECT_FALSE(may_write(path, 2003, before.st_gid));
    }
}

/* A folder's default ACL is for files made in it, not for one that
 * replaces a file without an ACL. */
TEST(OutputAttributes, TheNewFileGainsNoAttribute)
{
    ScratchDir dir;
    std::string path = dir.file("walk.c16");
    write_bytes(path, text("old bytes"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (!set_attribute(dir.path, ACL_DEFAULT, shared_acl))
        GTEST_SKIP() << "no ACLs here: " << strerror(errno);
    ASSERT_EQ(c16_output_write_file(path.c_str(), "new", 3), 0) << strerror(errno);
    EXPECT_EQ(attribute(path, ACL_ACCESS), text("(none)"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

/* Only a privileged process may set a security.* attribute: saved by its
 * owner, the file keeps it by being written in place. */
TEST(OutputAttributes, AnAttributeThatCannotBeCopiedHasTheFileWrittenInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to set a security attribute and act as its owner";
    const uid_t owner = 41001;
    const gid_t group = 41101;
    ScratchDir dir;
    chmod(dir.path.c_str(), 0777);
    std::string path = dir.file("walk.c16");
    write_bytes(path, text("old bytes"));
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    if (!set_attribute(path, "security.sprites-test", text("kept")))
        GTEST_SKIP() << "no security attributes here: " << strerror(errno);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    int status = as_user(owner, group, {}, [&]() {
        _exit(c16_output_write_file(path.c_str(), "new", 3) == 0 ? 0 : 4);
    });
    EXPECT_TRUE(exited_with(status, 0)) << status;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_bytes(path), text("new"));
    EXPECT_EQ(attribute(path, "security.sprites-test"), text("kept"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"walk.c16"});
}

} // namespace
