/*
 * Runs plugin_query for the three sprite formats against a fake GIMP and compares what the fake
 * recorded with fixed expectations. A table row supplies the names and texts that differ between
 * formats, and both tests run once per row. SetUp clears the fake, plugin_query fills it, and the
 * checks then read procedures, handlers and domains from the shared state. Procedures are found by
 * position, so the tests also fix the order of registration: load, save, thumbnail.
 */
#include "formats.h"
#include "support.h"

namespace {

struct Registration {
    const PluginFormat *format;
    const char *kind, *label, *ext, *load_help, *save_help;
};

// kind builds the procedure names, blurbs and MIME types. The help texts are written out because
// they do not follow from it: blk has "backgroundimage" where c16 has "c16image".
const Registration registrations[] = {
    {&c16_format, "c16", "Creatures C16 sprite", "c16", "This plug-in loads Creatures c16image files",
     "This plug-in saves Creatures c16image files"},
    {&s16_format, "s16", "Creatures S16 sprite", "s16", "This plug-in loads Creatures s16image files",
     "This plug-in saves Creatures s16image files"},
    {&blk_format, "blk", "Creatures BLK background", "blk", "This plug-in loads Creatures backgroundimage files",
     "This plug-in saves Creatures backgroundimage files"},
};

// GoogleTest finds this by its name and argument type and prints the kind in failure messages;
// without it a struct like this is shown as raw bytes.
void PrintTo(const Registration &r, std::ostream *os)
{
    *os << r.kind;
}

struct Def {
    GimpPDBArgType type;
    const char *name, *description;
};

const Def load_defs[] = {
    {GIMP_PDB_INT32, "run_mode", "Interactive, non-interactive"},
    {GIMP_PDB_STRING, "filename", "The name of the file to load"},
    {GIMP_PDB_STRING, "raw_filename", "The name of the file to load"},
};
const Def save_defs[] = {
    {GIMP_PDB_INT32, "run_mode", "Interactive, non-interactive"},
    {GIMP_PDB_IMAGE, "image", "Input image"},
    {GIMP_PDB_DRAWABLE, "drawable", "Drawable to save"},
    {GIMP_PDB_STRING, "filename", "The name of the file to save the image"},
    {GIMP_PDB_STRING, "raw_filename", "The name of the file to save the image"},
    {GIMP_PDB_INT32, "type555", "Currently not supported"},
};

// N is deduced from the expected table, so a row added there raises the expected count too. The
// size is asserted before got is indexed. A failed ASSERT leaves this helper only, and the calling
// test goes on with its next check.
template <size_t N>
void expect_defs(const std::vector<fake::Procedure::Def> &got, const Def (&want)[N])
{
    ASSERT_EQ(got.size(), N);
    for (size_t i = 0; i < N; i++) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].description, want[i].description);
    }
}

class QueryTest : public ::testing::TestWithParam<Registration> {
protected:
    // The fake's state is shared by the whole process. Without the reset the second format would
    // find six procedures instead of three.
    void SetUp() override { fake::reset(); }
};

TEST_P(QueryTest, RegistersTextDomainHelpAndBothProcedures)
{
    const Registration &r = GetParam();
    plugin_query(r.format);
    fake::State &g = fake::state();

    using Strings = std::vector<std::vector<std::string>>;
    EXPECT_EQ(g.domains, (Strings{{"norvane", "c:/Programme/GIMP/lib/locale"}}));
    EXPECT_EQ(g.help_domains,
              (Strings{{"norvane", "c:/Programme/GIMP/share/gimp/1.2/help/help"}}));

    std::string load_name = std::string("file_") + r.kind + "_load";
    std::string save_name = std::string("file_") + r.kind + "_save";
    // An ASSERT, since the references below index the list and would be out of range if it were
    // shorter.
    ASSERT_EQ(g.procedures.size(), 3u); /* the third: the thumbnail procedure, below */
    const fake::Procedure &load = g.procedures[0], &save = g.procedures[1];

    EXPECT_EQ(load.name, load_name);
    EXPECT_EQ(load.blurb, std::string("Loads files in ") + r.kind + " image format");
    EXPECT_EQ(load.help, r.load_help);
    EXPECT_EQ(load.label, r.label);
    // Loading starts from no image, so the image types must be a null pointer; the save procedure
    // below names "RGB" instead.
    EXPECT_TRUE(load.null_image_types);
    // The count that was passed is checked apart from the recorded list, which expect_defs
    // measures for itself.
    EXPECT_EQ(load.nparams, 3);
    EXPECT_EQ(load.nreturn_vals, 1);
    expect_defs(load.params, load_defs);
    const Def image_def[] = {{GIMP_PDB_IMAGE, "image", "Output image"}};
    expect_defs(load.return_vals, image_def);

    EXPECT_EQ(save.name, save_name);
    EXPECT_EQ(save.blurb, std::string("Saves files in ") + r.kind + " image format");
    EXPECT_EQ(save.help, r.save_help);
    EXPECT_EQ(save.label, r.label);
    EXPECT_EQ(save.image_types, "RGB");
    EXPECT_EQ(save.nparams, 6);
    EXPECT_EQ(save.nreturn_vals, 0);
    EXPECT_TRUE(save.null_return_vals);
    expect_defs(save.params, save_defs);

    for (const fake::Procedure *p : {&load, &save}) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(p->type, GIMP_PLUGIN);
        EXPECT_EQ(p->date, "2001");
        EXPECT_FALSE(p->author.empty());
        // The wording is left open: it must not be empty, and both fields must agree.
        EXPECT_EQ(p->author, p->copyright);
    }
    /* By extension and by content (the magic itself is tried in the real
     * GIMP, tests/gimp2/e2e). */
    ASSERT_EQ(g.load_handlers.size(), 1u);
    // Asserted because entries 0, 1 and 3 are read next; entry 2 is not compared.
    ASSERT_EQ(g.load_handlers[0].size(), 4u);
    EXPECT_EQ(g.load_handlers[0][0], load_name);
    EXPECT_EQ(g.load_handlers[0][1], r.ext);
    // find accepts the text anywhere in the string, and what follows "long," is not compared.
    EXPECT_NE(g.load_handlers[0][3].find("0&,long,"), std::string::npos);
    EXPECT_EQ(g.save_handlers, (Strings{{save_name, r.ext, ""}}));
    std::string mime = std::string("image/x-") + r.kind;
    // The whole list is compared, so the load procedure's type must be registered before the save
    // procedure's, with nothing else beside them.
    EXPECT_EQ(g.mime_handlers, (Strings{{load_name, mime}, {save_name, mime}}));
}

TEST_P(QueryTest, RegistersAThumbnailProcedureForTheOpenDialog)
{
    const Registration &r = GetParam();
    plugin_query(r.format);
    fake::State &g = fake::state();

    std::string thumb_name = std::string("file_") + r.kind + "_thumb";
    ASSERT_EQ(g.procedures.size(), 3u);
    const fake::Procedure &thumb = g.procedures[2];
    EXPECT_EQ(thumb.name, thumb_name);
    EXPECT_EQ(thumb.type, GIMP_PLUGIN);
    EXPECT_EQ(thumb.label, "") << "no menu entry";
    EXPECT_EQ(thumb.nparams, 2);
    EXPECT_EQ(thumb.nreturn_vals, 5);
    // Names are compared exactly: these are spelled with hyphens, while the load and save tables
    // use underscores, as in "run_mode".
    const Def args[] = {{GIMP_PDB_STRING, "filename", "The name of the file to load"},
                        {GIMP_PDB_INT32, "thumb-size", "Preferred thumbnail size"}};
    expect_defs(thumb.params, args);
    const Def replies[] = {{GIMP_PDB_IMAGE, "image", "Thumbnail image"},
                           {GIMP_PDB_INT32, "image-width", "Width of full-sized image"},
                           {GIMP_PDB_INT32, "image-height", "Height of full-sized image"},
                           {GIMP_PDB_INT32, "image-type", "Type of the image"},
                           {GIMP_PDB_INT32, "num-layers", "Number of layers"}};
    expect_defs(thumb.return_vals, replies);

    using Strings = std::vector<std::vector<std::string>>;
    // The pair ties the thumbnail procedure to its loader, with the loader's name first.
    EXPECT_EQ(g.thumbnail_loaders,
              (Strings{{std::string("file_") + r.kind + "_load", thumb_name}}));
}

// The kind becomes the suffix of the test name, as in
// RegistersTextDomainHelpAndBothProcedures/c16. GoogleTest needs suffixes that are unique and made
// of letters, digits or underscores, so a new row's kind must keep to that.
INSTANTIATE_TEST_SUITE_P(Formats, QueryTest, ::testing::ValuesIn(registrations),
                         [](const auto &info) { return std::string(info.param.kind); });

} // namespace
