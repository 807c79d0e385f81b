// Which system's words the pages carry (see src/lib/platformWords.ts): the
// build machine's, unless ZARVO_PLATFORM names another.
export const platformDefine = {
  __ZARVO_PLATFORM__: JSON.stringify(process.env.ZARVO_PLATFORM ?? (process.platform === 'win32' ? 'windows' : 'linux')),
};
