// The whole image library in one include.
#pragma once

#include "vfs/access_check.h"
#include "vfs/bignum.h"
#include "vfs/card_type.h"
#include "vfs/file_header.h"
#include "vfs/file_ptr.h"
#include "vfs/folder_header.h"
#include "vfs/folder_statistics.h"
#include "vfs/hex_id.h"
#include "vfs/key_file.h"
#include "vfs/key_file_image.h"
#include "vfs/kv520_vfs.h"
#include "vfs/rsa_key_generation.h"
#include "vfs/unknown_header.h"
#include "vfs/vfs_archive.h"
#include "vfs/vfs_result.h"
#include "vfs/virtual_file_system.h"
