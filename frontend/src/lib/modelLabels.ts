// Words for compute paths and accuracy levels, and the graphics-memory reserve rule.
import type { HardwareInfo } from './types';

const COMPUTE_PATHS: Record<string, string> = { cuda: 'CUDA (NVIDIA)', vulkan: 'Vulkan', cpu: 'CPU' };

export function computePathLabel(path: string | null | undefined): string {
  if (path === null || path === undefined) return '—';
  return COMPUTE_PATHS[path] ?? path;
}

const QUANTIZATIONS: Record<string, string> = {
  f16: 'Volle Genauigkeit',
  q8_0: 'Hohe Genauigkeit',
  q5_0: 'Gute Genauigkeit',
};

export const quantizationLabel = (quantization: string) => QUANTIZATIONS[quantization] ?? quantization;

/** A model fits when a quarter of its size is left over as reserve. */
export function fitsWithReserve(gpu: NonNullable<HardwareInfo['gpu']>, megabytes: number): boolean {
  return gpu.freeVramMb >= megabytes + Math.floor(megabytes / 4);
}
