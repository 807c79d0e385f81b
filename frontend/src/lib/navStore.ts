import { createStore, useStore } from './store';

export interface NavState {
  page: string;
  settingsKategorie: string | null;
}

const store = createStore<NavState>({ page: 'dashboard', settingsKategorie: null });

export const navStore = {
  ...store,
  setPage: (page: string, settingsKategorie?: string | null) =>
    store.setState({ page, settingsKategorie: settingsKategorie ?? null }),
};

export function useNavStore<S>(selector: (state: NavState) => S): S {
  return useStore(store, selector);
}
