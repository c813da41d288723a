// The free room in another sequencer client's input queue, asked of the kernel directly:
// libasound's snd_seq_get_client_pool asks only for the caller's own. Apart from alsa_linux.cc
// because the kernel's header and libasound's define the same structures.
#include <sound/asequencer.h>
#include <sys/ioctl.h>

namespace kelvane {

// Declared in alsa_linux.cc, its one user: the cells of `client`'s input pool, all and
// unused; false where the kernel gives none (a kernel client, which has no such queue, or a
// call that fails).
bool SequencerInputRoom(int sequencer_fd, int client, int& cells, int& free_cells);

bool SequencerInputRoom(int sequencer_fd, int client, int& cells, int& free_cells) {
  snd_seq_client_pool pool{};
  pool.client = client;
  if (::ioctl(sequencer_fd, SNDRV_SEQ_IOCTL_GET_CLIENT_POOL, &pool) < 0) return false;
  cells = pool.input_pool;
  free_cells = pool.input_free;
  return pool.input_pool > 0;
}

}  // namespace kelvane
