(async () => {
  try {
    localStorage.clear();
    sessionStorage.clear();
  } catch (e) {}
  try {
    if (globalThis.caches) {
      const names = await globalThis.caches.keys();
      for (const name of names) {
        try {
          await globalThis.caches.delete(name);
        } catch (e) {}
      }
    }
  } catch (e) {}
})();
