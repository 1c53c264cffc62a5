/* An independent reader of the test images: libudfread's own API.
 *   udfread_files IMAGE         prints the path of every file, one a line, folders first
 *                               walked in the order they hold their entries
 *   udfread_files IMAGE PATH    writes that file's bytes to standard output
 * Exit status 1 when the image or the file cannot be read. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <udfread/udfread.h>

static int List(udfread* udf, const char* folder, int depth) {
  if (depth > 8) return 1;
  UDFDIR* dir = udfread_opendir(udf, folder[0] ? folder : "/");
  if (dir == NULL) return 1;
  struct udfread_dirent entry;
  int status = 0;
  while (udfread_readdir(dir, &entry) != NULL) {
    if (strcmp(entry.d_name, ".") == 0 || strcmp(entry.d_name, "..") == 0) continue;
    char path[4096];
    snprintf(path, sizeof path, "%s%s%s", folder, folder[0] ? "/" : "", entry.d_name);
    if (entry.d_type == UDF_DT_DIR) {
      status |= List(udf, path, depth + 1);
    } else {
      printf("%s\n", path);
    }
  }
  udfread_closedir(dir);
  return status;
}

static int Copy(udfread* udf, const char* path) {
  UDFFILE* file = udfread_file_open(udf, path);
  if (file == NULL) return 1;
  char buffer[65536];
  ssize_t n;
  while ((n = udfread_file_read(file, buffer, sizeof buffer)) > 0) fwrite(buffer, 1, (size_t)n, stdout);
  const int status = n < 0 || udfread_file_tell(file) != udfread_file_size(file);
  udfread_file_close(file);
  return status;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: udfread_files IMAGE [PATH]\n");
    return 2;
  }
  udfread* udf = udfread_init();
  if (udf == NULL || udfread_open(udf, argv[1]) < 0) return 1;
  const int status = argc == 2 ? List(udf, "", 0) : Copy(udf, argv[2]);
  udfread_close(udf);
  return status;
}
