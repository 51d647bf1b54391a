"""Reads the Windows probe back and checks what a Windows executable of the
shell must carry: machine and subsystem, the icon group, the version
resource and the manifest.

Environment: PROBE (the executable), ICON_FILE (the icon it was built
with), PROJECT_VERSION (the project's version setting).
"""
import os
import struct
import unittest
import xml.etree.ElementTree as ET

import pefile

from icon_files import ico_images, png_header

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ENGLISH_US = 1033
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(os.environ["PROBE"])
        cls.version = os.environ["PROJECT_VERSION"]
        # (type, id) -> [(language, bytes)]
        cls.resources = {}
        for kind in cls.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for item in kind.directory.entries:
                for language in item.directory.entries:
                    entry = language.data.struct
                    data = cls.pe.get_data(entry.OffsetToData, entry.Size)
                    cls.resources.setdefault((kind.id, item.id), []).append((language.id, data))

    def resource(self, kind, ident):
        found = self.resources.get((kind, ident), [])
        self.assertEqual([language for language, _ in found], [ENGLISH_US], f"languages of {kind}/{ident}")
        return found[0][1]

    def test_64_bit_graphical_program(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

    def test_only_the_icons_version_and_manifest(self):
        self.assertEqual(sorted(self.resources),
                         [(RT_ICON, i) for i in range(1, 8)] + [(RT_GROUP_ICON, 32512), (RT_VERSION, 1), (RT_MANIFEST, 1)])

    def test_icon_group_holds_the_seven_png_images_in_order(self):
        group = self.resource(RT_GROUP_ICON, 32512)
        self.assertEqual(struct.unpack_from("<HHH", group, 0), (0, 1, 7))
        self.assertEqual(len(group), 6 + 7 * 14)
        with open(os.environ["ICON_FILE"], "rb") as f:
            source_images = ico_images(f.read())
        self.assertEqual([(w, h, bits) for w, h, bits, _ in source_images], [(s, s, 32) for s in ICON_SIZES])
        for i, size in enumerate(ICON_SIZES):
            with self.subTest(size=size):
                width, height, colours, reserved, planes, bits, length, ident = struct.unpack_from(
                    "<BBBBHHIH", group, 6 + 14 * i)
                self.assertEqual((width or 256, height or 256), (size, size))
                self.assertEqual((colours, reserved, planes, bits), (0, 0, 1, 32))
                self.assertEqual(ident, i + 1)
                image = self.resource(RT_ICON, ident)
                self.assertEqual(length, len(image))
                # 8-bit RGBA: 32 bits per pixel.
                self.assertEqual(png_header(image), (size, size, 8, 6))
                self.assertEqual(image, source_images[i][3], "not the image of the icon file")

    def test_version_fixed_part(self):
        major, minor, patch = (int(n) for n in self.version.split("."))
        fixed = self.pe.VS_FIXEDFILEINFO
        self.assertEqual(len(fixed), 1)
        fixed = fixed[0]
        self.assertEqual(fixed.Signature, 0xFEEF04BD)
        for name in ("FileVersion", "ProductVersion"):
            with self.subTest(name):
                self.assertEqual((getattr(fixed, name + "MS"), getattr(fixed, name + "LS")),
                                 (major << 16 | minor, patch << 16 | 0))
        self.assertEqual(
            (fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype,
             fixed.FileDateMS, fixed.FileDateLS),
            (0x3F, 0, 0x40004, 1, 0, 0, 0))

    def test_version_strings_and_translation(self):
        self.resource(RT_VERSION, 1)
        self.assertEqual(len(self.pe.FileInfo), 1)
        blocks = {block.Key: block for block in self.pe.FileInfo[0]}
        self.assertEqual(sorted(blocks), [b"StringFileInfo", b"VarFileInfo"])

        tables = blocks[b"StringFileInfo"].StringTable
        self.assertEqual([table.LangID for table in tables], [b"000004b0"])
        entries = list(tables[0].entries.items())
        self.assertEqual([key for key, _ in entries],
                         [b"CompanyName", b"FileDescription", b"FileVersion", b"LegalCopyright",
                          b"ProductName", b"ProductVersion"])
        values = dict(entries)
        version = self.version.encode()
        self.assertEqual(values[b"CompanyName"], b"orvane")
        self.assertEqual(values[b"FileDescription"], b"Varnel")
        self.assertEqual(values[b"FileVersion"], version)
        self.assertTrue(values[b"LegalCopyright"].startswith(b"Copyright"), values[b"LegalCopyright"])
        self.assertEqual(values[b"ProductName"], b"Varnel")
        self.assertEqual(values[b"ProductVersion"], version)

        self.assertEqual([var.entry for var in blocks[b"VarFileInfo"].Var], [{b"Translation": "0x0000 0x04b0"}])

    def test_manifest_asks_for_common_controls_6_and_nothing_else(self):
        text = self.resource(RT_MANIFEST, 1)
        root = ET.fromstring(text)
        ns = "{urn:schemas-microsoft-com:asm.v1}"
        self.assertEqual(root.tag, ns + "assembly")
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        # Only the one dependency: no DPI awareness, supported-OS list or execution level.
        self.assertEqual([child.tag for child in root], [ns + "dependency"])
        self.assertEqual([child.tag for child in root[0]], [ns + "dependentAssembly"])
        self.assertEqual([child.tag for child in root[0][0]], [ns + "assemblyIdentity"])
        self.assertEqual(root[0][0][0].attrib, {
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df",
            "language": "*",
        })


if __name__ == "__main__":
    unittest.main(verbosity=2)
